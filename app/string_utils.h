#ifndef ORVANE_APP_STRING_UTILS_H
#define ORVANE_APP_STRING_UTILS_H

#include <QString>

// Replaces environment-variable names written between percent signs
// (%NAME%) by their values, in place. Unset names stay as they are; values are
// never expanded again.
QString &resolveEnv(QString &text);

// Numbers with an explicit sign: "+" before any value that is not below zero.
QString signedNum(double value, int decimals);
QString signedNum(float value, int decimals);
QString signedNum(int value);
QString signedNum(unsigned int value);

// The length of a single character.
int strlen(char c);

// Makes outside text (a serial number, a record name, a record's time) safe as
// one part of a file or folder name on any file system a memory stick or
// another desktop has: the characters FAT, exFAT and NTFS refuse (\ / : * ? " < > |)
// and control characters become "_", no "..", no trailing dots or blanks.
// Every file name built from record texts or times goes through it.
QString safeFileNamePart(const QString &text);

#endif
