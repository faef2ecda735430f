/*
 * Keeps settings in the key map it inherits and writes those listed in a fixed table as a labelled
 * report. read() fills the map from "key = value" lines; write() walks the map's sorted keys and
 * looks up a label for each. The two formats differ: a report line has a label in place of the key
 * and no "=" after it, so read() does not take a report back.
 */
#include "deviceui/slave_params_serializer.h"

#include <QHash>
#include <QTextStream>

#include <algorithm>

namespace {

struct ReportRow {
    const char *label; // 19 characters
    const char *key;
};

// The order here has no effect on the report, which follows the sorted keys: capitals come first,
// so calGainADC0 is written after PotHV.
const ReportRow kRows[] = {
    {"Flags:             ", "SlaveParams.defaults.Flags"},
    {"Oscillator:        ", "SlaveParams.defaults.Oscillator"},
    {"LL Discriminator:  ", "SlaveParams.defaults.LLDiscr"},
    {"HV potentiometer:  ", "SlaveParams.defaults.PotHV"},
    {"OffsetADC0:        ", "SlaveParams.defaults.OffsetADC0"},
    {"GainADC0:          ", "SlaveParams.defaults.GainADC0"},
    {"Number of channels:", "SlaveParams.defaults.nch"},
    {"Peak Pos. 662 keV: ", "SlaveParams.defaults.ppCs137"},
    {"FWHM:              ", "SlaveParams.defaults.fwhmCs137"},
    {"Calib.OffsetADC0:  ", "SlaveParams.defaults.calOffsetADC0"},
    {"Calib. GainADC0:   ", "SlaveParams.defaults.calGainADC0"},
};

const char *labelOf(const QString &key)
{
    // The match is exact, letter case included; null keeps the key out of the report.
    for (const ReportRow &r : kRows)
        if (key == QLatin1String(r.key)) return r.label;
    return nullptr;
}

} // namespace

SlaveParamsSerializer::SlaveParamsSerializer(const QString &fileName)
{
    readFile(fileName, [this](QIODevice &f) { read(f); });
}

std::shared_ptr<ParamsSerializer> SlaveParamsSerializer::createSerializer(const QString &fileName)
{
    if (fileName.isEmpty()) return std::make_shared<SlaveParamsSerializer>();
    return std::make_shared<SlaveParamsSerializer>(fileName);
}

void SlaveParamsSerializer::read(QIODevice &device)
{
    QTextStream in(&device);
    QString line;
    while (in.readLineInto(&line)) {
        if (!line.contains(QLatin1Char('='))) continue;
        const QStringList pieces = line.split(QLatin1Char('='));
        // A line such as "a = b = c" gives three pieces and is skipped whole.
        if (pieces.size() != 2) continue;
        m_values.insert(pieces[0].simplified(), pieces[1].simplified());
    }
}

void SlaveParamsSerializer::write(QIODevice &device) const
{
    QStringList keys = m_values.keys();
    std::sort(keys.begin(), keys.end());
    QTextStream out(&device);
    for (const QString &key : keys) {
        const char *label = labelOf(key);
        if (!label) continue;
        QString value = m_values[key];
        // A line break inside a value would split its row in two.
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << label << ' ' << value << '\n';
    }
    out.flush();
}

bool SlaveParamsSerializer::saveAll(const QString &fileName)
{
    return saveFile(fileName, [this](QIODevice &f) { write(f); });
}
