/*
 * Runs xmllint as a child process to check and query documents on disk, builds the XPath that such
 * queries need, and expands zero-compressed channel lists without using the serializer's own code.
 * A location from n42 is meant to be passed to xpath, whose text answer can then go to
 * decodeCountedZeroes.
 */
#include "tests/spectrum/n42_check.h"

#include "spectrum/xml.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace n42check {

bool wellFormed(const QString &path, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // A process that cannot start or exceeds 30 seconds ends here, with error left untouched.
    if (!p.waitForFinished(30000)) return false;
    if (error) *error = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString xpath(const QString &path, const QString &expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, path});
    if (!p.waitForFinished(30000)) return QStringLiteral("<xmllint hung>");
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith('\n')) out.chop(1);  // xmllint ends its answer with a line feed
    return out;
}

QString n42(const QString &steps)
{
    const QString n42ns = QString::fromLatin1(N42_NAMESPACE);
    const QString nvins = QString::fromLatin1(NVIN42O_NAMESPACE);
    auto step = [&](QString name) {
        QString ns = n42ns;
        QString predicate;
        const int bracket = name.indexOf('[');
        if (bracket >= 0) {
            predicate = name.mid(bracket);
            name = name.left(bracket);
        }
        if (name.startsWith(QLatin1String("nvin42o:"))) {
            ns = nvins;
            name = name.mid(8);
        }
        // Matching on local name and namespace URI needs no prefix registered with xmllint. A
        // predicate such as [2] is split off first, because it must follow the name test.
        return QStringLiteral("/*[local-name()='%1' and namespace-uri()='%2']%3").arg(name, ns, predicate);
    };
    QString out = step(QStringLiteral("N42InstrumentData"));
    if (steps.isEmpty()) return out;
    for (const QString &s : steps.split('/')) out += step(s);
    return out;
}

QVector<int> decodeCountedZeroes(const QString &text, bool *ok)
{
    QVector<int> counts;
    const QStringList tokens = text.split(QRegularExpression(QStringLiteral("[ \\r\\n]+")), Qt::SkipEmptyParts);
    *ok = true;
    for (int i = 0; i < tokens.size(); ++i) {
        bool good = false;
        const int v = tokens[i].toInt(&good);
        if (!good) {
            *ok = false;
            return counts;
        }
        if (v != 0) {
            counts << v;
            continue;
        }
        // A zero must be followed by its run length, so "5 0 2 7" gives 5, 0, 0, 7, while "5 0"
        // fails with the 5 already decoded returned.
        if (i + 1 >= tokens.size()) {
            *ok = false;
            return counts;
        }
        const int run = tokens[++i].toInt(&good);
        if (!good || run <= 0) {
            *ok = false;
            return counts;
        }
        for (int k = 0; k < run; ++k) counts << 0;
    }
    return counts;
}

} // namespace n42check
