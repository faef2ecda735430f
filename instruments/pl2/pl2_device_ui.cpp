/*
 * Builds the PL-2 tab and links its widgets to two protocol objects: p3 serves the serial number,
 * clock and firmware wizard, while p11 serves versions, parameters, live data and record commands.
 * createUI sets up the form, layers and pages first, then connects the p11 signals, whose slots
 * pass incoming data to the live layers. The p11 pointer may be null, so the code here tests it
 * before each call through it. Slots that can run without a built form test for that as well.
 */
#include "instruments/pl2/pl2_device_ui.h"

#include "app/device_panel.h"
#include "app/upg_firmware_wizard.h"
#include "device/p3_protocol.h"
#include "deviceui/item_model_utils.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/tabs/handheld_summary.h"
#include "instruments/common/live/layers.h"
#include "instruments/pl2/pl2_data.h"
#include "instruments/pl2/pl2_live_screen.h"
#include "instruments/pl2/pl2_params.h"
#include "spectrum/specpan.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

using tabs::HandheldTabFrame;

using live::LiveLayers;
using tabs::askDestructive;

namespace {

// Every event of the 16-bit filter word.
const int kAllEvents = 0xFFFF;

} // namespace

PL2DeviceUI::PL2DeviceUI(std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P11Protocol> p11protocol)
    : HandheldTabFrame(std::move(p3protocol)), p11(std::move(p11protocol))
{
}

// Runs in this class's own destructor, while p11 and the other members still exist; they are
// destroyed only after this body returns.
PL2DeviceUI::~PL2DeviceUI() { tearDown(); }

QString PL2DeviceUI::firmwareVersion(const P11Protocol &protocol)
{
    return tabs::firmwareVersion<P11_versions>(protocol);
}

void PL2DeviceUI::createUI(DevicePanel &)
{
    ui->setupUi(this);
    auto *grid = new QGridLayout(ui->commands_box);
    QWidget *box = ui->commands_box;
    // A null slot marks the entry that is wired to restart() through a lambda instead of a member
    // pointer of this class.
    const struct {
        QString text;
        void (PL2DeviceUI::*slot)();
        bool shown;
    } buttons[] = {
        {tr("Parameters"), &PL2DeviceUI::parameters, true},
        {tr("Restart"), nullptr, true},
        {tr("Purge records"), &PL2DeviceUI::purgeRecords, true},
        {tr("Upgrade firmware"), &PL2DeviceUI::uploadFirmware, true},
        // The PL-2 has no preferences of its own: the button exists, hidden.
        {tr("Preferences"), &PL2DeviceUI::preferences, false},
    };
    // Only shown buttons advance the row, so the four of them take rows 1 to 4 and a hidden one
    // leaves no gap.
    int row = 1;
    for (const auto &b : buttons) {
        // The hidden button is a child of the tab, not of the command box, so it stays out of the
        // grid but is still deleted with its parent.
        auto *button = new QPushButton(b.text, b.shown ? box : static_cast<QWidget *>(this));
        if (b.shown)
            grid->addWidget(button, row++, 0, 1, 2);
        else
            button->hide();
        if (b.slot)
            connect(button, &QPushButton::clicked, this, b.slot);
        else
            connect(button, &QPushButton::clicked, this, [this] { restart(); });
    }
    connect(ui->refresh_button, &QPushButton::clicked, this, &PL2DeviceUI::refreshSummary);

    LiveLayers::Actions actions;
    actions.startAccumulation = [this] { startMeasure(); };
    actions.stopAccumulation = [this] { stopMeasure(); };
    // The instrument streams every event all the time: no layer changes the filter.
    addLiveLayers(actions, LiveLayers::SeparateCounts, {LiveLayers::Accumulated1024, LiveLayers::Accumulated256});

    m_data = new PL2Data(p3, p11);
    m_live_screen = new PL2LiveScreen(p3, p11);
    addPages<PL2Data>(m_data, nullptr, m_live_screen, true);

    finishForm(true);
    resetProgress();

    // Without p11 the tab keeps its form and pages, but no live signals are connected and no
    // filter is set.
    if (!p11) return;
    P11Protocol *p = p11.get();
    holdConnections({
        connect(p, &P11Protocol::accSpectrumData, this, &PL2DeviceUI::accSpectrumData),
        connect(p, &P11Protocol::spectrumData, this, &PL2DeviceUI::singleSpectrumData),
        connect(p, &P11Protocol::pulseData, this, &PL2DeviceUI::adcRawData),
        connect(p, &P11Protocol::totalData, this, &PL2DeviceUI::totalData),
        connect(p, &P11Protocol::total20HzData, this, &PL2DeviceUI::total20HzData),
    });
    // Set after the connections are made, so the events it lets through already have their slots.
    p11->setEventFilter(kAllEvents);
}

void PL2DeviceUI::resetProgress()
{
    // Zeroed before the read, and ident_time is used only if the read succeeds. An identify time
    // of 60 gives a bar from 0 to 60; a failed read or a time of 0 gives 0 to 1.
    P11_params params;
    std::memset(&params, 0, sizeof params);
    const bool read = p11 && p11->getParams(params);
    ui->meas_progress->setValue(0);
    // A maximum of 0 would turn the bar into a busy indicator.
    ui->meas_progress->setMaximum(read && params.ident_time > 0 ? int(params.ident_time) : 1);
}

// ---- Summary ---------------------------------------------------------------------------

void PL2DeviceUI::refreshSummary()
{
    if (!isFormBuilt()) return;
    // A read that failed keeps what its row shows.
    SummaryRefresh refresh(p3.get());
    QString serial, version;
    const bool haveSerial = refresh.read([&] { return tabs::readSerial(p3.get(), serial); });
    // A null p11 counts as a failed read, just like an error from the instrument.
    const bool haveVersion =
        refresh.read([&] { return p11 && tabs::readFirmwareVersion<P11_versions>(*p11, version); });
    QDateTime time;
    const bool haveTime = refresh.read([&] { return tabs::readTime(p3.get(), time); });

    SummaryRows rows;
    rows.add(tr("Model"), true, devClass());
    // Shows five characters from index 3: "ABC12345X" would appear as "12345". A shorter text
    // yields what is left, or nothing.
    rows.add(tr("Serial no."), haveSerial, serial.mid(3, 5));
    rows.add(tr("FW version"), haveVersion, version);
    rows.add(tr("Time"), haveTime, time.isValid() ? time.toString(Qt::TextDate) : QString());
    refresh.show(ui->device_summary, rows);
}

void PL2DeviceUI::refreshSpectrumSummary(std::shared_ptr<Spectrum>) {}

// ---- Live data -------------------------------------------------------------------------

void PL2DeviceUI::accSpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    // Data that arrives while there is no graph or layer set is dropped, and the progress bar does
    // not move either.
    if (!graph() || !liveLayers() || !spectrum) return;
    // The bar below ignores values beyond its maximum. The clamp to INT_MAX keeps a huge sequence
    // number from turning negative in the conversion to int.
    liveLayers()->show(LiveLayers::Accumulated, *spectrum);
    // The sequence number is the accumulated part of the identify time.
    ui->meas_progress->setValue(int(std::min<qulonglong>(spectrum->sequenceNumber(), qulonglong(INT_MAX))));
}

void PL2DeviceUI::totalData(std::shared_ptr<P11_total_data> total)
{
    if (!graph() || !liveLayers() || !total) return;
    liveLayers()->addTotals(total->gamma, total->geiger, total->neutrons);
}

void PL2DeviceUI::adcRawData(std::shared_ptr<P11_pulse_data> pulse)
{
    if (!liveLayers() || !pulse) return;
    // Only the first n samples are copied into the vector, so the rest of the record's array is
    // not drawn.
    const int n = P11_pulse_count(*pulse);
    liveLayers()->showPulses(QVector<int>(pulse->samples, pulse->samples + n));
}

void PL2DeviceUI::total20HzData(int total20Hz)
{
    std::printf("total 20Hz:%d\n", total20Hz);
    // Flushed at once because stdout is usually block-buffered when redirected, which would hold
    // the lines back.
    std::fflush(stdout);
}

// ---- Accumulation ----------------------------------------------------------------------

void PL2DeviceUI::startMeasure()
{
    if (!p11) return;
    // Rereads the identify time, so a value changed since the last run sets the bar's new range.
    // The old spectrum is then cleared before the start, so that counts do not carry over.
    resetProgress();
    p11->clearAccumulatedSpectrum();
    // -1: the protocol sends the identify time of a fresh parameter record.
    p11->startAccumulatedSpectrum(1, -1);
}

void PL2DeviceUI::stopMeasure()
{
    // The bar returns to 0 but keeps its maximum; the next start sets that again. The stop command
    // below is sent even if the form was never built.
    if (isFormBuilt()) ui->meas_progress->setValue(0);
    if (p11) p11->startAccumulatedSpectrum(0, 0);
}

// ---- Commands --------------------------------------------------------------------------

void PL2DeviceUI::parameters()
{
    PL2Params page(p3, p11, perm());
    // The summary is reread only when the dialog reports true; otherwise the rows stay as they
    // are.
    if (page.show(devClass())) refreshSummary();
}

void PL2DeviceUI::purgeRecords()
{
    // Declining the question ends the command before anything is sent to the instrument.
    if (!askDestructive(this, QMessageBox::Critical, tr("Purge records"), tr("Do you really want to purge records?")))
        return;
    // The restart is asked for only once the instrument has purged its records.
    if (!p11 || !p11->deleteRecord(0, 0, 1, 1)) {
        QMessageBox::critical(this, tr("Purge records"), tr("Could not purge records!"), QMessageBox::Ok);
        return;
    }
    // OK is the only button, so Qt also returns Ok when the box is closed with Escape, and the
    // restart follows in either case.
    if (QMessageBox::critical(this, tr("Data write protection"), tr("Unit restart is required!"), QMessageBox::Ok) ==
        QMessageBox::Ok)
        p11->restart();
}

void PL2DeviceUI::uploadFirmware()
{
    auto *wizard = new UploadFirmwareWizard(this, p3, QStringLiteral("pl2.mfw"), 11,
                                            static_cast<unsigned long long>(-1), devClass(), 1, 64);
    wizard->exec();
    // Deleted here by hand; otherwise each upgrade would leave a wizard alive as a child of the
    // tab until the tab itself goes.
    delete wizard;
}

// Does nothing, but needs a body because the button table in createUI takes its address.
void PL2DeviceUI::preferences() {}
