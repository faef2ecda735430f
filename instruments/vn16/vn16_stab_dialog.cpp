/*
 * Runs one stabilisation at a time over a VN16Link and shows its progress. startStab connects the
 * handlers and sends the start command; each spectrum then goes through spectrumData to the graph
 * and the bar, and the result status goes to csStabResults, which ends the run through stopStab.
 * m_running decides what the Start/Stop button does and whether done() must stop a run first.
 */
#include "instruments/vn16/vn16_stab_dialog.h"

#include "device/spectrum.h"
#include "instruments/vn16/vn16_tab_link.h"
#include "spectrum/spec_graph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

const int kChannels = 1024;

// Caps before narrowing, so a long time can't turn negative: 3000000000 becomes 2147483647.
int clampTime(unsigned long long t) { return int(std::min<unsigned long long>(t, unsigned(INT_MAX))); }

} // namespace

// The link is kept by reference, so it must outlive the dialog. The window flags leave out the
// title bar's close button.
VN16StabDialog::VN16StabDialog(QWidget *parent, const instruments_detail::VN16Link &link)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_link(link)
{
    setObjectName(QStringLiteral("VN16StabDialog"));
    setWindowTitle(tr("Stabilization Dialog"));
    setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);
    m_graph = new specGraphWidget(this, 0, kChannels, false, true);
    m_graph->setObjectName(QStringLiteral("graph"));
    m_graph->setMinimumSize(480, 260);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setValue(0);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    m_start_stop = new QPushButton(tr("Start"), this);
    m_start_stop->setObjectName(QStringLiteral("btn_start_stop"));
    m_quit = new QPushButton(tr("Quit"), this);
    m_quit->setObjectName(QStringLiteral("btn_quit"));
    buttons->addWidget(m_start_stop);
    buttons->addWidget(m_quit);
    layout->addWidget(m_graph, 1);
    layout->addWidget(m_label);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    // Binds on_btn_start_stop_clicked and on_btn_quit_clicked through the buttons' object names,
    // so it must follow their creation, and renaming a button cuts its slot off.
    QMetaObject::connectSlotsByName(this);
}

VN16StabDialog::~VN16StabDialog()
{
    for (const QMetaObject::Connection &c : m_connections) disconnect(c);
}

void VN16StabDialog::showEvent(QShowEvent *event)
{
    m_start_stop->setText(tr("Start"));
    m_quit->setEnabled(true);
    m_graph->liveData(0, 0, QVector<int>(), 0);
    m_running = 0;
    m_label->clear();
    m_label->setStyleSheet(QString());
    QDialog::showEvent(event);
}

void VN16StabDialog::startStab()
{
    m_label->clear();
    m_label->setStyleSheet(QString());
    TGraphSpectrum &s = m_graph->spect[0];
    s.channels = kChannels;
    s.negative_values = 0;
    s.info_labels = 0;
    m_graph->spectEnable(0, 1);
    m_graph->currentSpect = 0;
    m_graph->setNumChannels(kChannels);
    s.a3[0] = 0.0f;
    s.a3[1] = 3.0f;
    s.a3[2] = 0.0f;
    for (const QMetaObject::Connection &c : m_connections) disconnect(c);
    // Connected before the start command goes out, so an early spectrum or result isn't missed.
    // The loop above drops the previous run's connections, which would otherwise deliver
    // everything twice.
    m_connections = m_link.connectCsStab(
        this, [this](std::shared_ptr<Spectrum> sp) { spectrumData(std::move(sp)); },
        [this](int status) { csStabResults(status); });
    m_link.startCsStab();
    m_running = 1;
    m_start_stop->setText(tr("Stop"));
    m_quit->setEnabled(false);
}

void VN16StabDialog::stopStab()
{
    m_start_stop->setText(tr("Start"));
    m_quit->setEnabled(true);
    m_running = 0;
    m_link.stopCsStab();
    for (const QMetaObject::Connection &c : m_connections) disconnect(c);
    m_connections.clear();
    // The bar rests at 0 of 300 until the next run's first accepted spectrum sets its own maximum.
    m_progress->setValue(0);
    m_progress->setMaximum(300);
}

void VN16StabDialog::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!spectrum || spectrum->channels() != kChannels) return;
    // The maximum goes first because QProgressBar ignores a value outside its range: with a
    // maximum of 100, sample 150 of 300 would not show.
    m_progress->setMaximum(spectrum->totalSample());
    m_progress->setValue(spectrum->actSample());
    m_graph->liveData(clampTime(spectrum->liveTime()), clampTime(spectrum->clockTime()), spectrum->data(), 0);
    m_graph->setFwhm(spectrum->fwhmCs137(), -1);
}

void VN16StabDialog::csStabResults(int status)
{
    // stopStab drops the connections, so a run reports one result. It leaves the label alone; a
    // status other than 1 or 2 therefore ends the run with the label still empty from startStab.
    stopStab();
    if (status == 1) {
        m_label->setText(tr("CS stabilization succesfull"));
        m_label->setStyleSheet(QStringLiteral("background-color:lime;"));
    } else if (status == 2) {
        m_label->setText(tr("CS stabilization error - TIMEOUT"));
        m_label->setStyleSheet(QStringLiteral("background-color:red;"));
    }
}

void VN16StabDialog::on_btn_start_stop_clicked()
{
    if (m_running == 0)
        startStab();
    else
        stopStab();
}

void VN16StabDialog::on_btn_quit_clicked() { close(); }

// Quit's close() and Escape both arrive here through QDialog::reject().
void VN16StabDialog::done(int result)
{
    // Escape or a close while running: the instrument is not left stabilising.
    if (m_running) stopStab();
    QDialog::done(result);
}

VN17StabDialog::VN17StabDialog(QWidget *parent, const instruments_detail::VN16Link &link) : VN16StabDialog(parent, link)
{
    setObjectName(QStringLiteral("VN17StabDialog"));
}
