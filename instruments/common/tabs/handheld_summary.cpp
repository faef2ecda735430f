/*
 * Formats summary values and wraps protocol reads so that a missing protocol counts as a failed
 * read.
 */
#include "instruments/common/tabs/handheld_summary.h"

#include "device/p3_protocol.h"

#include <QCoreApplication>

namespace tabs {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("HandheldSummary", text); }

} // namespace

bool readSerial(const P3Protocol *p3, QString &serial)
{
    serial.clear();
    return p3 && p3->getSerial(serial);
}

// Without a protocol, time keeps its previous value, so callers must go by the result.
bool readTime(const P3Protocol *p3, QDateTime &time) { return p3 && p3->getTime(time); }

QString generalNumber(float value) { return QStringLiteral("%1").arg(double(value), 0, 'g', 6); }

void addUsageRows(SummaryRows &rows, const P12_memory_usage *memory, SummaryRows::Shown identify,
                  SummaryRows::Shown assay)
{
    // Zeros stand in for a null memory, so the table below can be built without dereferencing it;
    // addIf() then receives false beside the text "0/0".
    const P12_memory_usage none{};
    const P12_memory_usage &m = memory ? *memory : none;
    using Shown = SummaryRows::Shown;
    // Fields ending in _2 are the used counts: ident_2 = 12 and ident_1 = 500 give "12/500".
    const struct {
        Shown shown;
        const char *label;
        uint32_t used, capacity;
    } usage[] = {{identify, "Identify rec.", m.ident_2, m.ident_1},   {assay, "Assay rec.", m.assay_2, m.assay_1},
                 {Shown::Yes, "Survey rec.", m.survey_2, m.survey_1}, {Shown::Yes, "Stab rec.", m.stab_2, m.stab_1},
                 {Shown::Yes, "Log rec.", m.log_2, m.log_1},          {Shown::Yes, "Alarm rec.", m.alarm_2, m.alarm_1}};
    for (const auto &r : usage)
        rows.addIf(r.shown, tr(r.label), memory != nullptr, QStringLiteral("%1/%2").arg(r.used).arg(r.capacity));
}

} // namespace tabs
