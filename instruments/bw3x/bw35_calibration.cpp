#include "instruments/bw3x/bw35_device_ui.h"

// The commands that calibrate the instrument or change its nuclide library,
// and the preferences dialog.

#include "analysis/nuclib.h"
#include "app/console.h"
#include "device/pxx_wait.h"
#include "instruments/bw3x/bw35_lin_wizard.h"
#include "instruments/bw3x/bw35_stab_dialog.h"
#include "instruments/common/calibration/lut_linearisation.h"
#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"
#include "spectrum/specpan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

#include <cstring>

using calibration::LutLinearisation;
using calibration::runLutLinearisation;
using params::DevicePreferences;

namespace {

const int kNuclibRoom = 65535;
const int kNuclibChunk = 64;
const char *const kLastDirKey = "LastSaveLoadDir";

void letEventsRun() { PXXWait::pump(100); }

// Stabilisation and linearisation run only in standby, asked at the press: a
// unit switched on since the tab opened is refused. what: "Stabilization" or
// "Linearization".
bool inStandby(BW35DeviceUI *tab, const QString &what)
{
    if (tab->readStandby()) return true;
    QMessageBox::critical(tab, what + QStringLiteral(" failed"),
                          what + QStringLiteral(" only available in standby mode, please TURN OFF the device."));
    return false;
}

} // namespace

void BW35DeviceUI::stabilization()
{
    if (!inStandby(this, QStringLiteral("Stabilization")) || !m_graph) return;
    m_panel->switchToLayer(0);
    openStabilisation(new BW35StabDialog(this, *m_graph, p2, p4, StabDialog::ALL_TYPES));
}

void BW35DeviceUI::linearization()
{
    if (!inStandby(this, QStringLiteral("Linearization")) || !m_graph) return;
    LutLinearisation steps;
    steps.stabilise = [this] { return BW35StabDialog(this, *m_graph, p2, p4, StabDialog::CS137_AM241).exec(); };
    steps.wizard = [this](bool testMode) {
        return std::make_unique<BW35LinWizard>(m_graph, p2, p3, p4, testMode, this);
    };
    if (runLutLinearisation(this, p2.get(), steps)) refreshSummary();
}

void BW35DeviceUI::testLinearization()
{
    if (!m_graph) return;
    BW35LinWizard wizard(m_graph, p2, p3, p4, true, this);
    wizard.exec();
}

void BW35DeviceUI::uploadNuclib()
{
    ProgramSettings settings;
    const QString dir = settings.value(kLastDirKey, QDir::currentPath()).toString();
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Select nuclide library file"), dir + QStringLiteral("/nuclib.dat"),
                                     tr("Nuclide library files (*.dat)"));
    if (path.isEmpty()) return;
    QByteArray image;
    QString why;
    const PickedRead read = readPickedHead(path, kNuclibRoom, tr("a nuclide library"), &image, &why);
    if (read == PickedRead::Unopened) {
        Console::log(DEV_LOG, Console::escape(tr("Can't open nuclide library file ") + path));
        return;
    }

    const QString readError = tr("Nuclide library read error.");
    // Only a library the check accepts goes to the instrument; an empty file
    // is no library at all.
    if (image.isEmpty() || nuclib_check_library(image.constData(), image.size()) != 1) {
        tellPickedRefusal(this, readError, tr("Invalid nuclide library file!"), why);
        return;
    }
    settings.setValue(kLastDirKey, path.left(path.lastIndexOf(QLatin1Char('/'))));

    QProgressDialog progress(tr("Uploading user nuclide library..."), tr("Cancel"), 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    // Stays up to the end: the bar reaches 100 before the last chunk.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    progress.show();
    letEventsRun();

    if (!p4 || !p4->clearNucLib()) {
        progress.close();
        QMessageBox::critical(this, readError, tr("Error clearing nuclide library!"));
        return;
    }
    progress.setValue(10);
    const int total = image.size();
    const auto *bytes = reinterpret_cast<const unsigned char *>(image.constData());
    for (int offset = 0; offset < total; offset += kNuclibChunk) {
        progress.setValue((offset + kNuclibChunk) * 90 / total + 10);
        letEventsRun();
        if (progress.wasCanceled()) {
            // A half-written library is worse than none: the instrument is left without one.
            const bool cleared = p4->clearNucLib();
            progress.close();
            Console::log(DEV_LOG, cleared ? tr("Nuclide library upload cancelled: the instrument's user library "
                                               "was cleared.\n")
                                          : tr("Nuclide library upload cancelled: FAILED to clear the partly "
                                               "written user library.\n"));
            return;
        }
        const int length = std::min(kNuclibChunk, total - offset);
        if (!p4->writeNucLib(uint16_t(offset), uint16_t(length), bytes + offset)) {
            progress.close();
            QMessageBox::critical(this, readError, tr("Error writing nuclide library to device!"));
            return;
        }
    }
    if (!p4->testNucLib()) {
        progress.close();
        QMessageBox::critical(this, readError, tr("Error writing nuclide library to device!"));
        return;
    }
    const QString uploaded = Console::escape(tr("Nuclide library uploaded from file: ") + path);
    if (QMessageBox::warning(this, tr("Nuclide library activation."),
                             tr("Would you like to activate uploaded library?"), QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::NoButton) != QMessageBox::Yes) {
        Console::log(DEV_LOG, uploaded);
        return;
    }
    P4_params params;
    std::memset(&params, 0, sizeof params);
    if (p4->getParams(params)) {
        params.user_nuclib = 1;
        if (p4->setParams(params)) {
            Console::log(DEV_LOG, uploaded);
            return;
        }
    }
    QMessageBox::critical(this, tr("Communication error!"), tr("Error communicating with device!"));
}

void BW35DeviceUI::preferences()
{
    runPreferences({DevicePreferences::check(tr("Show peaks during measurement"), QStringLiteral("measure_peaks")),
                    DevicePreferences::check(tr("Save spectrum every 1s"), QStringLiteral("save_spect1s"))},
                   true);
}
