#ifndef ORVANE_APP_PASSPHRASE_H
#define ORVANE_APP_PASSPHRASE_H

#include "app/permissions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Pass-phrase unlock and the host-bound privilege token that restores the user
// mode at the next start.
//
// Pass phrases are settings ("Application/Passphrases/<mode>") holding salted
// PBKDF2 hashes; the defaults are hashes of the delivered phrases. A phrase is
// never kept in clear.
//
// The token in "Application/Privileges" is an HMAC-SHA256 over the mode word
// and the host name, keyed with a random key of this installation kept in a
// file of its own beside the settings (owner-only), so it cannot be computed
// from the host name and does not follow a copy of the settings.
class Passphrase : public QObject {
    Q_OBJECT
public:
    explicit Passphrase(QObject *parent = nullptr);

    // Repeating-key XOR of the UTF-8 texts, Base64-encoded. Kept for the old
    // token format; it protects nothing and is not used for tokens.
    static QString encode(const QString &text, const QString &key);

    // --- pass phrases
    static QString settingsKey(Permissions::Mode mode);
    // A new salted hash of `phrase` in the stored form.
    static QString hashPhrase(const QString &phrase);
    static bool verifyPhrase(const QString &phrase, const QString &stored);
    // Replaces a mode's pass phrase (stored as a hash).
    static void setPhrase(Permissions::Mode mode, const QString &phrase);
    // The first mode (USER, MASTER, UBERGURU in this order) whose phrase equals
    // `phrase` exactly; 0 when none does.
    static int match(const QString &phrase);
    // Unlock by pass phrase: on a match logs "Switched to '...' mode." on
    // "MAIN" and sets the session mode; otherwise logs "wrong passphrase.".
    // Returns the mode, or 0.
    static int unlock(const QString &phrase);

    // --- privilege token
    static QString token(Permissions::Mode mode, const QString &hostName);
    // Saving the configuration: MASTER or UBERGURU writes that mode's token,
    // any other mode removes a stored one. False when the token could not be
    // written (no installation key).
    static bool persistMode();
    static bool persistMode(const QString &hostName);
    // Start-up: a stored token that matches this host sets the session mode.
    // Returns the mode restored, or 0.
    static int restoreMode();
    static int restoreMode(const QString &hostName);

    // Where the installation key lives.
    static QString keyFilePath();

    static const char *const PRIVILEGES_KEY; // "Application/Privileges"

private:
    static QByteArray installationKey(bool create);
};

#endif
