/*
 * Builds the command column and spectrum panel of a spectrometer tab and passes live spectra
 * through them. A derived tab sets up its form first, then calls placeCommands() and
 * addSpectrumPanel(), since both put widgets into that form. Each spectrum given to showLive() is
 * added to the caller's accumulator, drawn, and then searched for peaks if the preference asks for
 * it. The accumulator stays with the caller, so the summary rows and clearLive() must be given the
 * same one. While a stabilisation dialog is open the tab's actions are disabled, and the dialog's
 * destruction enables them again.
 */
#include "instruments/common/live/spectrum_tab.h"

#include "app/console.h"
#include "app/device_panel.h"
#include "deviceui/item_model_utils.h"
#include "instruments/common/live/accumulator.h"
#include "spectrum/show_peaks.h"
#include "spectrum/specpan.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

using params::DevicePreferences;

namespace live {

LiveSpectrumTab::LiveSpectrumTab(std::shared_ptr<P3Protocol> p3protocol) : P3BaseDeviceUI(std::move(p3protocol)) {}

LiveSpectrumTab::~LiveSpectrumTab()
{
    // An open stabilisation stops its measurement and goes before the tab does,
    // so that its end does not reach a tab half destroyed.
    if (m_stab) {
        disconnect(m_stab, nullptr, this, nullptr);
        m_stab->hide();
        // Deleted directly, because a deletion posted to the event loop could run after the tab is
        // gone.
        delete m_stab;
    }
}

QString LiveSpectrumTab::usbSerialPart(const QString &conn)
{
    if (!conn.startsWith(QLatin1String("USB"))) return QString();
    // Counted from zero, so "USBF/12345678" gives "5678"; a shorter string gives fewer characters
    // or none.
    return conn.mid(9, 4);
}

QStringList LiveSpectrumTab::liveLayerNames()
{
    // The order is the slot order, and the first name becomes the layer on which
    // showPeaksWhenWanted() works.
    return {tr("Accumulated spectrum"), tr("Single spectrum"), tr("Total count distribution"), tr("Total count")};
}

QPushButton *LiveSpectrumTab::button(const QString &text) const
{
    // Before the form is built there is no commands_box to search.
    if (!isFormBuilt()) return nullptr;
    for (QPushButton *b : ui->commands_box->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

LiveSpectrumTab::Command LiveSpectrumTab::Command::iconButton(const QString &resource, const QString &name, int r,
                                                              int c, std::function<void()> f)
{
    Command cmd(QString(), r, c, 1, std::move(f));
    cmd.icon = resource;
    cmd.name = name;
    return cmd;
}

// Text and icon both stay empty, which is how placeCommands() recognises a line; it spans columns
// 0 and 1.
LiveSpectrumTab::Command LiveSpectrumTab::Command::line(int r) { return Command(QString(), r, 0, 2, {}); }

void LiveSpectrumTab::placeCommands(const std::vector<Command> &commands)
{
    // A widget takes only one layout, so this runs once per form.
    auto *grid = new QGridLayout(ui->commands_box);
    for (const Command &c : commands) {
        QWidget *w;
        if (c.text.isEmpty() && c.icon.isEmpty()) {
            auto *line = new QFrame(ui->commands_box);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            w = line;
        } else {
            auto *b = new QPushButton(c.text, ui->commands_box);
            if (!c.icon.isEmpty()) {
                b->setIcon(QIcon(c.icon));
                b->setIconSize(QSize(30, 30));
                b->setToolTip(c.name);
                b->setAccessibleName(c.name);
            }
            if (c.run) {
                // Copied out of the list, which may be a temporary of the caller and gone by the
                // first click.
                const std::function<void()> run = c.run;
                connect(b, &QPushButton::clicked, this, [run] { run(); });
            }
            w = b;
        }
        grid->addWidget(w, c.row, c.column, 1, c.span);
    }
    connect(ui->refresh_button, &QPushButton::clicked, this, &LiveSpectrumTab::refreshSummary);
}

void LiveSpectrumTab::addSpectrumPanel(int channels, const QString &label, const QStringList &layers)
{
    m_panel = new SpecPan(nullptr, 1, channels, label, false, 2, true);
    // A layer's position in the list is its graph slot.
    for (int slot = 0; slot < layers.size(); ++slot) m_panel->addNamedLayer(layers[slot], slot, -1, 0, false);
    if (!layers.isEmpty()) m_panel->switchToLayer(layers.first());
    m_graph = m_panel->graph;
    // The splitter becomes the panel's parent and deletes it with the form.
    ui->splitter->addWidget(m_panel);
}

void LiveSpectrumTab::showPeaksWhenWanted(const QString &key)
{
    // The graph and panel are set together, so testing the graph covers the panel too.
    if (m_graph && m_panel->currentLayerId() == 0 && DevicePreferences::isOn(devClass(), key))
        ShowPeaks(m_graph, 220, 0).peaks();
}

void LiveSpectrumTab::showLive(LiveAccumulator &acc, const Spectrum &spectrum, const QString &peaksKey)
{
    // Without a panel the spectrum isn't summed either.
    if (!m_graph) return;
    // Added before drawing, so that the sum on the graph includes this spectrum.
    acc.add(spectrum);
    acc.show(*m_graph, spectrum);
    showPeaksWhenWanted(peaksKey);
}

void LiveSpectrumTab::clearLive(LiveAccumulator &acc)
{
    acc.reset();
    if (m_graph) m_graph->clearData(specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
}

void LiveSpectrumTab::logMeasure(bool start, bool ok)
{
    if (start)
        Console::log(DEV_LOG, ok ? tr("Measure started.\n") : tr("FAILED to start measure.\n"));
    else
        Console::log(DEV_LOG, ok ? tr("Measure stopped.\n") : tr("FAILED to stop measure.\n"));
}

void LiveSpectrumTab::openStabilisation(QDialog *dialog)
{
    // Changing window flags hides a widget, so this comes before show().
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Tied to destruction, not to a result code, so the actions return however the dialog was
    // closed.
    connect(dialog, &QObject::destroyed, this, &LiveSpectrumTab::enableAllActions);
    m_stab = dialog;
    dialog->show();
    disableAllActions();
}

void LiveSpectrumTab::runPreferences(const QVector<DevicePreferences::Row> &rows, bool stabilisation) const
{
    DevicePreferences(devClass(), rows, stabilisation).exec();
}

void LiveSpectrumTab::addSumRows(QTreeWidget *summary, const LiveAccumulator &acc)
{
    // Dividing by 1000 turns the accumulator's microseconds into milliseconds: 2500000 shows as
    // 2500.
    addSummaryRow(summary, tr("Live time"), QStringLiteral("%1 [ms]").arg(acc.liveTime() / 1000));
    addSummaryRow(summary, tr("Clock time"), QStringLiteral("%1 [ms]").arg(acc.clockTime() / 1000));
    addSummaryRow(summary, tr("Dead time"), QStringLiteral("%1%").arg(double(acc.accumulated().deadTime()), 0, 'f', 2));
    addSummaryRow(summary, tr("Total count"), QString::number(acc.totalCount()));
}

void LiveSpectrumTab::addSequenceRows(QTreeWidget *summary, const Spectrum &latest, const LiveAccumulator &acc)
{
    // Shown as unsigned 32 bits, so -1 would read 4294967295.
    addSummaryRow(summary, tr("Sequence number"), QString::number(uint32_t(latest.sequenceNumber())));
    addSummaryRow(summary, tr("Number of channels"), QString::number(acc.accumulated().size()));
}

} // namespace live
