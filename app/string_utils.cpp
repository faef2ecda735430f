#include "app/string_utils.h"

#include <QRegularExpression>

QString &resolveEnv(QString &text)
{
    static const QRegularExpression token(QStringLiteral("%[^\\s%]+%"));
    int pos = 0;
    while (true) {
        const QRegularExpressionMatch m = token.match(text, pos);
        if (!m.hasMatch()) break;
        const int start = m.capturedStart();
        const int len = m.capturedLength();
        const QByteArray name = text.mid(start + 1, len - 2).toUtf8();
        if (qEnvironmentVariableIsSet(name.constData())) {
            const QString value = QString::fromUtf8(qgetenv(name.constData()));
            text.replace(start, len, value);
            pos = start + value.size();
        } else {
            // The closing sign may open the next token.
            pos = start + len - 1;
        }
    }
    return text;
}

QString signedNum(double value, int decimals)
{
    const QString s = QString::number(value, 'f', decimals);
    return value < 0 ? s : QStringLiteral("+") + s;
}

QString signedNum(float value, int decimals) { return signedNum(static_cast<double>(value), decimals); }

QString signedNum(int value)
{
    const QString s = QString::number(value);
    return value < 0 ? s : QStringLiteral("+") + s;
}

QString signedNum(unsigned int value) { return QStringLiteral("+") + QString::number(value); }

int strlen(char) { return 1; }

QString safeFileNamePart(const QString &text)
{
    // What FAT, exFAT and NTFS refuse in a name, so that an export copies to a
    // memory stick or another desktop as it is.
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (refused.contains(c) || c.category() == QChar::Other_Control)
            out += QLatin1Char('_');
        else
            out += c;
    }
    while (out.contains(QLatin1String(".."))) out.replace(QLatin1String(".."), QLatin1String("_."));
    // Those systems drop trailing dots and blanks, so two names would meet.
    int end = out.size();
    while (end > 0 && (out.at(end - 1) == QLatin1Char('.') || out.at(end - 1) == QLatin1Char(' '))) --end;
    out.truncate(end);
    return out;
}
