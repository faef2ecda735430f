#include "instruments/common/params/handheld_params.h"

#include "app/console.h"
#include "device/p3_protocol.h"
#include "deviceui/device_ui.h"

#include <QMessageBox>

#include <cmath>
#include <cstring>

namespace params {

namespace {

// Base units per unit index: 1000 for the second of three prefixes, a million for the third.
double unitFactor(int unitIndex)
{
    if (unitIndex < 0 || unitIndex > 11) return 1;
    return unitIndex % 3 == 1 ? 1000.0 : unitIndex % 3 == 2 ? 1e6 : 1.0;
}

// The step of a stored value by its size: 2 from a million on, 1 from a thousand on.
int stepOf(double v) { return v >= 1e6 ? 2 : v >= 1000 ? 1 : 0; }
double stepDivisor(int step) { return step == 2 ? 1e6 : step == 1 ? 1000.0 : 1.0; }

} // namespace

QStringList doseUnitItems()
{
    return params::withMicro({"nGy", "%1Gy", "mGy", "nSv", "%1Sv", "mSv", "%1R", "mR", "R", "nrem", "%1rem", "mrem"});
}

QStringList doseRateUnitItems()
{
    return params::withMicro({"nGy/hr", "%1Gy/hr", "mGy/hr", "nSv/hr", "%1Sv/hr", "mSv/hr", "%1R/hr", "mR/hr", "R/hr",
                              "nrem/hr", "%1rem/hr", "mrem/hr"});
}

QStringList timeZoneItems()
{
    QStringList out;
    for (int h = -12; h <= 12; ++h) out << (h == 0 ? QStringLiteral("UTC") : QStringLiteral("UTC %1").arg(h));
    return out;
}

params::Conversion doseThreshold(int unitRow)
{
    params::Conversion c;
    c.show = [](const QVariant &stored, const ParamRows &) -> QVariant {
        const double v = stored.toDouble();
        return std::trunc(v / stepDivisor(stepOf(v)));
    };
    c.store = [unitRow](const QVariant &edited, const ParamRows &rows) -> QVariant {
        return edited.toDouble() * unitFactor(rows.value(unitRow).toInt());
    };
    return c;
}

params::Conversion etalonValue(int unitRow)
{
    params::Conversion c;
    c.show = [](const QVariant &stored, const ParamRows &) -> QVariant {
        const double v = stored.toDouble();
        return v / stepDivisor(stepOf(v));
    };
    c.store = [unitRow](const QVariant &edited, const ParamRows &rows) -> QVariant {
        return edited.toDouble() * unitFactor(rows.value(unitRow).toInt());
    };
    return c;
}

params::Conversion etalonUnits(const params::Field &nominal)
{
    params::Conversion c;
    c.show = [nominal](const QVariant &stored, const ParamRows &rows) -> QVariant {
        return stored.toLongLong() * 3 + stepOf(rows.fieldValue(nominal).toDouble());
    };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant { return edited.toInt() / 3; };
    return c;
}

Choices libraryChoices(const char *table, int bytes)
{
    Choices c{{QStringLiteral("Default")}, {0}};
    const auto *list = reinterpret_cast<const P12_nuclib_list *>(table);
    const int n = P12_nuclib_list_count(table, bytes);
    for (int i = 0; i < n; ++i) {
        c.items << latin1Field(list->items[i].name, int(sizeof list->items[i].name));
        c.values << qlonglong(list->items[i].id);
    }
    return c;
}

QString latin1Field(const char *field, int width)
{
    const void *nul = std::memchr(field, 0, size_t(width));
    return QString::fromLatin1(field, nul ? int(static_cast<const char *>(nul) - field) : width);
}

void Outcome::log(const QString &text) const { Console::log(DeviceUI::DEV_LOG, text); }

void Outcome::result(const QString &what, bool ok, const QString &failure)
{
    log(what + (ok ? QStringLiteral("OK\n") : QStringLiteral("FAILED\n")));
    if (!ok) m_failures << failure;
}

void Outcome::masterSerial(P3Protocol &p3, const QString &first, QChar family, const QString &entered)
{
    if (entered.size() != 5 || first.size() != 8 || !first.startsWith(family)) {
        log(QStringLiteral("Invalid Master serial number!\n"));
        return;
    }
    if (p3.getSerial().mid(3, 5) == entered) return;
    QString changed = first;
    changed.replace(3, 5, entered);
    changed.replace(1, 2, QStringLiteral("00"));
    result(QStringLiteral("Master serial number set: "), p3.setSerial(changed),
           QStringLiteral("the master serial number"));
}

void Outcome::tell(const QString &model) const
{
    if (m_failures.isEmpty()) return;
    QMessageBox::critical(
        nullptr, model + " params",
        QStringLiteral("The instrument did not accept %1.").arg(m_failures.join(QStringLiteral(", "))),
        QMessageBox::Ok);
}

} // namespace params
