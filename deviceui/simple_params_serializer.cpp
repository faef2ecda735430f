#include "deviceui/simple_params_serializer.h"

#include <QIODevice>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace {

QSet<QString> lowerSet(std::initializer_list<const char *> keys)
{
    QSet<QString> s;
    for (const char *k : keys) s.insert(QString::fromLatin1(k).toLower());
    return s;
}

const QSet<QString> &hundredthsKeys()
{
    static const QSet<QString> s = lowerSet({"SlaveParams.defaults.ppCs137", "SlaveParams.defaults.fwhmCs137",
                                             "SlaveParams.actual.ppCs137", "SlaveParams.actual.fwhmCs137"});
    return s;
}

// Numbers kept in decimal in the map and written as 0x and hexadecimal digits.
const QSet<QString> &hexKeys()
{
    static const QSet<QString> s = lowerSet(
        {"SlaveParams.defaults.Oscillator", "SlaveParams.actual.Oscillator", "SlaveParams.defaults.Flags",
         "SlaveParams.actual.Flags", "SlaveParams.defaults.chsumLUT", "SlaveParams.actual.chsumLUT",
         "Params.dpdata0", "Params.dpdata1", "Params.supress_stab", "Params.setup_iwrap", "Params.bt_hf_type",
         "Params.show_dose", "Params.dose_filter_len"});
    return s;
}

// Editors that already show hexadecimal digits: the file holds 0x and those
// same digits, so reading back gives the editor its own text.
const QSet<QString> &hexTextKeys()
{
    static const QSet<QString> s = lowerSet({"Params.error_mask", "Params.bt_hf_uuid", "Params.bt_gps_uuid"});
    return s;
}

const QSet<QString> &neverWritten()
{
    static const QSet<QString> s = lowerSet(
        {"Params.serial_no", "Params.Serial number", "Maltrove serial number", "Params.set_current_time",
         "Params.cpu_revision", "Params.pws_revision", "Params.model", "Params.model.BW-30", "Params.model.BW-31",
         "Params.model.BW-35", "Params.model.BW-52", "Params.model.BW-52.has_gm", "Params.model.BW-52.has_neut",
         "Params.model.BW-53", "Params.model.VN-5", "Params.model.VN-6", "Params.model.VN-7", "Params.model.HZ-5",
         "Params.model.HZ-6",
         "Params.model.VN-8", "Params.model.VN-8.has_gm", "Params.model.VN-8.has_neut", "Params.model.VN-24",
         "Params.model.has_hama", "Params.", "Params", ""});
    return s;
}

const QString kPassphraseKey = QStringLiteral("params.manual_mode_passphrase");

// A pass phrase or password never goes into a file in clear.
bool isSecretKey(const QString &lowerKey)
{
    const QString last = lowerKey.mid(lowerKey.lastIndexOf(QLatin1Char('.')) + 1);
    return last == QLatin1String("password") || last.endsWith(QLatin1String("passphrase")) ||
           last.endsWith(QLatin1String("_password")) || last.endsWith(QLatin1String("passwd"));
}

// The key as files are read: with "Params." before it when it has no "Params" in it.
QString inParams(const QString &key)
{
    return key.contains(QLatin1String("Params"), Qt::CaseInsensitive) ? key : QStringLiteral("Params.") + key;
}

bool startsWithHexPrefix(const QString &v)
{
    return v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
}

// The writer puts one blank after "="; a text value is everything after it.
QString textAfterEquals(const QString &raw)
{
    return raw.startsWith(QLatin1Char(' ')) ? raw.mid(1) : raw;
}

// A line of the file must stay one line.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

bool SimpleParamsSerializer::isHundredthsKey(const QString &key) { return hundredthsKeys().contains(key.toLower()); }
bool SimpleParamsSerializer::isHexKey(const QString &key) { return hexKeys().contains(key.toLower()); }
bool SimpleParamsSerializer::isHexTextKey(const QString &key) { return hexTextKeys().contains(key.toLower()); }

bool SimpleParamsSerializer::isNeverWritten(const QString &key)
{
    const QString lower = key.toLower();
    return neverWritten().contains(lower) || isSecretKey(lower);
}

SimpleParamsSerializer::SimpleParamsSerializer(const QString &fileName)
{
    readFile(fileName, [this](QIODevice &f) { read(f); });
}

std::shared_ptr<ParamsSerializer> SimpleParamsSerializer::createSerializer(const QString &fileName)
{
    if (fileName.isEmpty()) return std::make_shared<SimpleParamsSerializer>();
    return std::make_shared<SimpleParamsSerializer>(fileName);
}

void SimpleParamsSerializer::read(QIODevice &device)
{
    QTextStream in(&device);
    QString line;
    while (in.readLineInto(&line)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        // Everything after the first "=" is the value, so texts holding "=" survive.
        const QString raw = line.mid(eq + 1);
        const QString key = inParams(line.left(eq).simplified());
        const QString lower = key.toLower();

        if (lower == kPassphraseKey) {
            m_values.insert(key, textAfterEquals(raw));
            continue;
        }
        QString simple = raw.simplified();
        QString number = simple;
        number.replace(QLatin1Char(','), QLatin1Char('.'));

        if (hundredthsKeys().contains(lower)) {
            bool ok = false;
            const double d = number.toDouble(&ok);
            // A value that is no number is kept as it is, for the tree to report.
            m_values.insert(key, ok ? QString::number(double(float(d) / 100.0f), 'g', 6) : number);
        } else if (hexKeys().contains(lower)) {
            bool ok = false;
            const uint u = startsWithHexPrefix(number) ? number.toUInt(&ok, 16) : 0u;
            m_values.insert(key, ok ? QString::number(u) : number);
        } else if (hexTextKeys().contains(lower)) {
            m_values.insert(key, startsWithHexPrefix(simple) ? simple.mid(2) : simple);
        } else {
            bool isNumber = false;
            number.toDouble(&isNumber);
            // Decimal numbers read alike with either separator; texts stay exact.
            m_values.insert(key, isNumber ? number : textAfterEquals(raw));
        }
    }
}

// A row whose own key has no "Params" in it saved its value under that key,
// which the file gives back with "Params." before it.
QString SimpleParamsSerializer::load(const QString &key, const QString &defaultValue)
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) it = m_values.constFind(inParams(key));
    return it == m_values.constEnd() ? defaultValue : it.value();
}

void SimpleParamsSerializer::write(QIODevice &device) const
{
    QStringList keys = m_values.keys();
    std::sort(keys.begin(), keys.end());
    QTextStream out(&device);
    for (const QString &key : keys) {
        // A key is never written under either of its names.
        if (isNeverWritten(key) || isNeverWritten(inParams(key))) continue;
        const QString &value = m_values[key];
        const QString lower = key.toLower();
        QString text;
        if (hundredthsKeys().contains(lower)) {
            bool ok = false;
            const double d = value.toDouble(&ok);
            text = ok ? QString::number(double(float(d) * 100.0f), 'g', 6) : value;
        } else if (hexKeys().contains(lower)) {
            bool ok = false;
            const uint u = value.toUInt(&ok, 10);
            text = ok ? QStringLiteral("0x") + QString::number(u, 16) : value;
        } else if (hexTextKeys().contains(lower)) {
            text = QStringLiteral("0x") + value;
        } else {
            text = value;
        }
        out << oneLine(key) << " = " << oneLine(text) << '\n';
    }
    out.flush();
}

bool SimpleParamsSerializer::saveAll(const QString &fileName)
{
    return saveFile(fileName, [this](QIODevice &f) { write(f); });
}
