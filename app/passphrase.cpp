/*
 * Turns a typed phrase into a user mode and carries that mode over to the next start. unlock()
 * compares the phrase with the stored hashes and puts the mode into the session store;
 * persistMode() writes a token for the session's mode, and restoreMode() computes the tokens again
 * and sets the mode whose token matches. The object itself holds nothing: the state lies in the
 * program settings, the session store and the key file. The key must exist before a token can be
 * made, and only persistMode() creates it.
 */
#include "app/passphrase.h"

#include "app/console.h"
#include "app/session_settings.h"
#include "spectrum/program_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

const char *const Passphrase::PRIVILEGES_KEY = "Application/Privileges";

namespace {

// Used for new hashes only. verifyPhrase() takes the count from the stored string, so raising this
// leaves existing hashes valid.
constexpr int kIterations = 10000;
constexpr int kMaxIterations = 1000000; // a tampered setting must not stall the GUI
// Both the length derived and the length verifyPhrase() demands, so a change makes every stored
// and default hash fail.
constexpr int kHashBytes = 32;
// A key file of another length counts as absent, so a change here makes the existing key, and the
// tokens made with it, useless.
constexpr int kKeyBytes = 32;

// Hashes of the delivered phrases; installations may replace them.
const char *defaultHash(Permissions::Mode mode)
{
    switch (mode) {
    case Permissions::USER:
        return "pbkdf2-sha256$10000$e+2W0QH7XzRcuh8X4pAdmw==$heJtF29RwcpsUDdmJsPqF3gz6+ezoB+y5rv0vTNPM7c=";
    case Permissions::MASTER:
        return "pbkdf2-sha256$10000$rjNT0bWSFmpgAZe9WBf2pA==$u4+jyZEv+YfISvuDMejG3od0iQWufvDXPWiJw1sXQZ4=";
    case Permissions::UBERGURU:
        return "pbkdf2-sha256$10000$0jQQXTvfuIpCpBYcXzpYCQ==$2Ca4myBFBC9rfCSxLYaW3cgBg9zIMIioX/biiJnvsyc=";
    }
    return "";
}

// The words the tokens are made from (6 and 8 lower-case letters).
const char *modeWord(Permissions::Mode mode)
{
    // The word is part of the signed message: changing it invalidates the stored tokens of that
    // mode. USER has no word and therefore no token.
    switch (mode) {
    case Permissions::MASTER: return "corvex";
    case Permissions::UBERGURU: return "halvindr";
    default: return nullptr;
    }
}

QByteArray derive(const QString &phrase, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, phrase.toUtf8(), salt,
                                              iterations, kHashBytes);
}

bool equalConstTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Collects the differences of all bytes instead of leaving at the first, so the time taken
    // does not tell where two values of equal length differ.
    for (int i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

Passphrase::Passphrase(QObject *parent) : QObject(parent) {}

QString Passphrase::encode(const QString &text, const QString &key)
{
    QByteArray t = text.toUtf8();
    QByteArray k = key.toUtf8();
    int z = t.indexOf('\0');
    if (z >= 0) t.truncate(z);
    z = k.indexOf('\0');
    if (z >= 0) k.truncate(z);
    // An empty key, or one starting with a NUL byte, must leave here, since the loop below takes
    // the index modulo the key's length.
    if (k.isEmpty()) return QString();
    QByteArray out(t.size(), '\0');
    // Text "AB" with key "a" gives 0x41 ^ 0x61 = 0x20 and 0x42 ^ 0x61 = 0x23, which is "ICM=" in
    // Base64.
    for (int i = 0; i < t.size(); ++i) out[i] = static_cast<char>(t[i] ^ k[i % k.size()]);
    return QString::fromLatin1(out.toBase64());
}

QString Passphrase::settingsKey(Permissions::Mode mode)
{
    switch (mode) {
    case Permissions::USER: return QStringLiteral("Application/Passphrases/User");
    case Permissions::MASTER: return QStringLiteral("Application/Passphrases/Master");
    case Permissions::UBERGURU: return QStringLiteral("Application/Passphrases/UberGuru");
    }
    return QString();
}

QString Passphrase::hashPhrase(const QString &phrase)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray h = derive(phrase, salt, kIterations);
    // The fields are joined by '$', which Base64 does not use, so verifyPhrase() can split them
    // again. The salt is random, so hashing one phrase twice gives different strings.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(h.toBase64()));
}

bool Passphrase::verifyPhrase(const QString &phrase, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
    // fromBase64() skips invalid characters instead of failing, so damaged text shows up here as a
    // wrong length.
    if (salt.isEmpty() || want.size() != kHashBytes) return false;
    return equalConstTime(derive(phrase, salt, iterations), want);
}

void Passphrase::setPhrase(Permissions::Mode mode, const QString &phrase)
{
    ProgramSettings s;
    s.setValue(settingsKey(mode), hashPhrase(phrase));
    // A new passphrase is on the disk before anybody relies on it.
    s.sync();
}

int Passphrase::match(const QString &phrase)
{
    ProgramSettings s;
    for (Permissions::Mode m : {Permissions::USER, Permissions::MASTER, Permissions::UBERGURU}) {
        // The default hash applies only while the setting is absent. A setting that is present but
        // malformed matches no phrase and does not bring the default back.
        const QString stored = s.value(settingsKey(m), QString::fromLatin1(defaultHash(m))).toString();
        if (verifyPhrase(phrase, stored)) return m;
    }
    return 0;
}

int Passphrase::unlock(const QString &phrase)
{
    const int mode = match(phrase);
    switch (mode) {
    case Permissions::USER: Console::log("MAIN", QStringLiteral("Switched to 'USER' mode.\n")); break;
    case Permissions::MASTER: Console::log("MAIN", QStringLiteral("Switched to 'MASTER' mode.\n")); break;
    case Permissions::UBERGURU: Console::log("MAIN", QStringLiteral("Switched to 'UBERGURU' mode.")); break;
    default:
        Console::log("MAIN", QStringLiteral("wrong passphrase."));
        // A wrong phrase leaves the session mode as it was; it does not fall back to USER.
        return 0;
    }
    SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), mode);
    return mode;
}

QString Passphrase::keyFilePath()
{
    const QFileInfo settingsFile(ProgramSettings().fileName());
    // Only the last suffix is replaced: settings in "a.b.conf" put the key in "a.b.key".
    return settingsFile.absolutePath() + QLatin1Char('/') + settingsFile.completeBaseName() +
           QStringLiteral(".key");
}

QByteArray Passphrase::installationKey(bool create)
{
    const QString path = keyFilePath();
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) {
        // A key of 32 bytes is 44 Base64 characters plus the line end. A file that decodes to
        // another length is treated like a missing one and, with `create`, replaced.
        const QByteArray key = QByteArray::fromBase64(in.read(256).trimmed());
        if (key.size() == kKeyBytes) return key;
    }
    if (!create) return QByteArray();

    QByteArray key(kKeyBytes, '\0');
    QRandomGenerator::system()->generate(key.begin(), key.end());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return QByteArray();
    // Set before the key is written, so the key is not held in a file with wider permissions.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key.toBase64());
    out.write("\n");
    // The new file takes the final name only here, so a failure leaves the previous one in place.
    // commit() also reports earlier write errors, which is why the writes above are not tested.
    if (!out.commit()) return QByteArray();
    return key;
}

QString Passphrase::token(Permissions::Mode mode, const QString &hostName)
{
    const char *word = modeWord(mode);
    if (!word) return QString();
    // Asking for a token must not create a key: a fresh one could not match any token stored
    // earlier.
    const QByteArray key = installationKey(false);
    if (key.isEmpty()) return QString();
    QByteArray message(word);
    // The NUL byte marks where the word ends and the host name begins, so two different pairs
    // cannot run together into the same message.
    message += '\0';
    message += hostName.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toBase64());
}

bool Passphrase::persistMode() { return persistMode(QHostInfo::localHostName()); }

bool Passphrase::persistMode(const QString &hostName)
{
    ProgramSettings s;
    const QVariant mode = SessionSettings::value(QString::fromLatin1(Permissions::SESSION_KEY), QVariant());
    // An absent or unknown session value stays USER, and saving then removes the stored token.
    Permissions::Mode m = Permissions::USER;
    if (mode == QVariant(2)) m = Permissions::MASTER;
    else if (mode == QVariant(4)) m = Permissions::UBERGURU;
    if (m == Permissions::USER) {
        s.remove(QString::fromLatin1(PRIVILEGES_KEY));
        return true;
    }
    // Comes before token(), which only reads the key and would return an empty string on the first
    // save.
    if (installationKey(true).isEmpty()) return false;
    const QString t = token(m, hostName);
    if (t.isEmpty()) return false;
    s.setValue(QString::fromLatin1(PRIVILEGES_KEY), t);
    return s.sync();
}

int Passphrase::restoreMode() { return restoreMode(QHostInfo::localHostName()); }

int Passphrase::restoreMode(const QString &hostName)
{
    const QString stored =
        ProgramSettings().value(QString::fromLatin1(PRIVILEGES_KEY), QStringLiteral("not set")).toString();
    if (stored == QLatin1String("not set")) return 0;
    const QByteArray have = stored.toLatin1();
    for (Permissions::Mode m : {Permissions::MASTER, Permissions::UBERGURU}) {
        const QString t = token(m, hostName);
        // Both modes have a word, so an empty token means that there is no key and the other mode
        // would fare no better. The test must precede the comparison, because an empty setting
        // would equal an empty token.
        if (t.isEmpty()) return 0;
        if (equalConstTime(have, t.toLatin1())) {
            SessionSettings::setValue(QString::fromLatin1(Permissions::SESSION_KEY), int(m));
            return m;
        }
    }
    return 0;
}
