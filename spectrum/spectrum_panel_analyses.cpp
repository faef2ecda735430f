// The spectrum tab's analyses: peak search, natural-background stabilisation
// and nuclide identification, and the preferences that pick the nuclide library.

#include "spectrum/program_settings.h"
#include "spectrum/spectrum_panel.h"

#include "analysis/XP_subr.h"
#include "analysis/dose.h"
#include "analysis/effi.h"
#include "analysis/ident.h"
#include "analysis/nuclib.h"
#include "analysis/nucname.h"
#include "analysis/stab.h"
#include "deviceui/gendlg.h"
#include "spectrum/console_lines.h"
#include "spectrum/nuc_anal_dialog.h"
#include "spectrum/picked_file.h"
#include "spectrum/spec_graph.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const char *const kLog = "DEVICES";
// nuclideAnalysis reads the group and both keys, and preferences reads and writes them. A changed
// string would no longer find the values saved under the old one.
const char *const kGroup = "Spectrum panel";
const char *const kUseKey = "use_user_nuclide_library";
const char *const kPathKey = "user_nuclide_library";
// The largest user library read.
const int kLibraryRoom = 64000;

// m_selected is -1 until a slot is chosen, and that fails here, so the analyses then return
// without a message.
bool validSlot(int slot) { return slot >= 0 && slot < GRAPH_SLOTS; }

void log(const QString &text) { spectrum_detail::consoleLine(kLog, text); }

QString stabText(int r)
{
    switch (r) {
    case STAB_OK: return SpectrumPanel::tr("OK");
    case STAB_HV_CHANGED: return SpectrumPanel::tr("HV Changed");
    case STAB_SPURIOUS: return SpectrumPanel::tr("Spurious peaks found");
    case STAB_NO_PATTERN: return SpectrumPanel::tr("No pattern identified");
    case STAB_NO_PEAKS: return SpectrumPanel::tr("No peaks found");
    case STAB_CALIB_ERROR: return SpectrumPanel::tr("Calibration error");
    case STAB_TIMEOUT: return SpectrumPanel::tr("Stab timeout");
    default: return SpectrumPanel::tr("Unknown");
    }
}

} // namespace

// Fills m_peaks and m_peak_count, which the other two analyses take as their input; both call this
// first so that the list belongs to the slot selected now and its present parameters.
void SpectrumPanel::peakSearch()
{
    if (!validSlot(m_selected)) return;
    const TGraphSpectrum &t = m_graph->spect[m_selected];
    // The channel count is clamped before it serves as the length of the data handed to the
    // search.
    const int n = clampGraphChannels(t.channels);
    int count = XP_search_peaks(t.data, n, 220, t.fwhm, m_peaks, SPECTRUM_PANEL_PEAKS, t.a3, 0, 0);
    log(QString());
    log(tr("Peak analysis results:"));
    if (count < 0) {
        // The search takes at most 1024 channels; nothing of a refused search is kept.
        m_peak_count = 0;
        log(tr("Peak search refused: the spectrum has %1 channels, at most 1024 can be searched.").arg(n));
        return;
    }
    // The count becomes a loop limit and an index bound for m_peaks, so it must not pass the
    // array's 200 entries.
    count = std::min(count, SPECTRUM_PANEL_PEAKS);
    // The count goes in by address and can change in this call, so m_peak_count is stored only
    // afterwards.
    if (t.neutrons != 0) identify_add_neutrons(m_peaks, &count, SPECTRUM_PANEL_PEAKS, 6666, 6666);
    m_peak_count = count;
    if (count == 0) {
        log(tr("No peaks found:"));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const XP_peak &p = m_peaks[i];
        // ch2ene takes the coefficients from the highest index down, the reverse of their order in
        // a3.
        const float energy = ch2ene(p.position, t.a3[2], t.a3[1], t.a3[0]);
        // The temporary UTF-8 bytes of the translated text live until the end of this full
        // expression. A pointer saved in a variable beforehand would dangle.
        log(QString::asprintf("peak position = %.1f area= %d energy = %.2f fwhm = %.1f r-l = %d %s",
                              static_cast<double>(p.position), p.area, static_cast<double>(energy),
                              static_cast<double>(p.relFwhm), p.right - p.left,
                              p.doublet ? tr("DUBLET").toUtf8().constData() : ""));
    }
    m_graph->setPeaks(m_peaks, static_cast<unsigned long long>(count));
    m_graph->displayGraph();
}

// Searches the peaks afresh, matches them against natural background and reports the gain shift.
// An empty list ends with a warning, and any result other than STAB_OK ends with its own text, so
// the shift is worked out only for a success.
void SpectrumPanel::stabAnalysis()
{
    if (!validSlot(m_selected)) return;
    peakSearch();
    log(QString());
    log(tr("Stabilization result"));
    if (m_peak_count <= 0) {
        log(tr("No patern identified!"));
        QMessageBox::warning(this, tr("Stabilization result"), tr("No pattern identified!"), QMessageBox::Ok);
        return;
    }
    const TGraphSpectrum &t = m_graph->spect[m_selected];
    float expected = 0, found = 0;
    int pattern = 0;
    int r = find_natural_stab(m_peaks, m_peak_count, t.a3, t.fwhm, &expected, &found, &pattern, 0);
    // The found value is the divisor below. Written as a negation, the test also turns away NaN,
    // which "found <= 0" would let through.
    if (r == STAB_OK && !(found > 0)) r = STAB_CALIB_ERROR;
    const QString text = stabText(r);
    log(tr("Stabilization analysis: ") + text);
    if (r != STAB_OK) {
        // Each failure says which it is.
        QMessageBox::information(this, tr("Results"), text, QMessageBox::Ok);
        return;
    }
    // The shift is positive when the expected value lies above the found one: expected 210 and
    // found 200 give 5.0%, expected 190 and found 200 give -5.0%. The cast makes the division run
    // in double.
    const double gain = (static_cast<double>(expected) / found - 1) * 100;
    log(QString::asprintf("Stab pattern: 0x%.2x\n", static_cast<unsigned>(pattern)));
    log(QString::asprintf("Gain shifted by: %.1f%%\n", gain));
    QMessageBox::information(this, tr("Stabilization results"),
                             QString::asprintf("Stab pattern: 0x%.2x\nGain shifted by: %.1f%%\n",
                                               static_cast<unsigned>(pattern), gain),
                             QMessageBox::Ok);
}

// Combines a fresh peak list, a dose computed from the raw channels and one nuclide library, then
// writes the result to the console and to a dialog. An empty peak list does not stop it: identify
// still runs with a count of 0, and the outcome is reported as usual.
void SpectrumPanel::nuclideAnalysis()
{
    if (!validSlot(m_selected)) return;
    peakSearch();
    const TGraphSpectrum &t = m_graph->spect[m_selected];
    const int n = clampGraphChannels(t.channels);
    // A float holds whole numbers exactly only up to 16777216, so longer live times arrive here
    // rounded.
    const float dose = dose_calc(t.data, n, 2450, static_cast<float>(t.liveTime));
    log(QString());
    log(tr("Nuclide analysis:"));

    // The choice is read from the settings and not from m_use_user_library and m_user_library,
    // because those hold it only once preferences() has been opened.
    ProgramSettings settings;
    settings.beginGroup(kGroup);
    const bool useUser = settings.value(kUseKey, false).toBool();
    const QString path = settings.value(kPathKey, QString()).toString();
    settings.endGroup();

    // The built-in library stands unless a user library replaces it; pointer and size must change
    // together.
    const void *library = &def_nuclide_lib_u;
    int librarySize = static_cast<int>(sizeof def_nuclide_lib_u);
    // Declared outside the branch because library may point into its buffer. It must stay alive
    // and unmodified until identify has returned.
    QByteArray user;
    if (useUser) {
        // The file was picked in the preferences, and may be anything by now.
        QString why;
        // NotAFile gets its own reason in the console. Whatever the reading returned, the buffer
        // must be non-empty and pass the check before it is used; otherwise the operator is told
        // that the default library serves instead.
        if (readPickedHead(path, kLibraryRoom, tr("a nuclide library"), &user, &why) == PickedRead::NotAFile) log(why);
        // Only a library that passes its check is used: 0 and -1 both refuse it.
        if (!user.isEmpty() && nuclib_check_library(user.constData(), user.size()) == 1) {
            log(tr("Using user nuclide library: ") + path);
            library = user.constData();
            librarySize = user.size();
        } else {
            const QString refused = tr("Can't load user nuclide library. Using default nuclide library");
            log(refused);
            QMessageBox::warning(this, tr("Nuclide analysis"), refused, QMessageBox::Ok);
        }
    } else {
        log(tr("Using default nuclide library.\n"));
    }

    ident_result result;
    const int found = identify(m_peaks, m_peak_count, library, librarySize, dose, &result, effi_nai3x3_steel, 1);
    // The result has no initializer, so its nuclide count is read only when identify reports a
    // find. The count is then held between 0 and the size of the array, as it limits the loops
    // below.
    const int nuclides = std::max(0, std::min<int>(found > 0 ? result.nnuclides : 0, IDENT_MAX_NUCLIDES));
    if (nuclides == 0) {
        log(tr("No nuclides identified!\n"));
        QMessageBox::information(this, tr("Nuclide analysis results"), tr("No nuclides identified!"),
                                 QMessageBox::Ok);
        return;
    }
    log(tr("peak no/name/type/part of max/part of total/area/dose"));
    // The sum and the maximum need a pass of their own, since the first line printed already shows
    // shares of both.
    float total = 0, largest = 0;
    for (int i = 0; i < nuclides; ++i) {
        total += result.nuclide[i].area_sum;
        largest = std::max(largest, result.nuclide[i].area_sum);
    }

    // Created without a parent, so the unique_ptr is its only owner and deletes it after the modal
    // exec below.
    std::unique_ptr<NuclideAnalDialog> dialog(new NuclideAnalDialog(nullptr));
    for (int i = 0; i < nuclides; ++i) {
        const ident_nuclide &nu = result.nuclide[i];
        // Zeroed so that both are valid empty strings even if a lookup writes nothing.
        char name[NUCLIDE_NAME_SIZE] = {0}, type[NUCLIDE_TYPE_SIZE] = {0};
        get_nuclide_name(nu.code, name, sizeof name);
        get_nuclide_type(nu.code, type, sizeof type);
        // Without areas the shares are shown as 0.
        const int partOfMax = largest > 0 ? static_cast<int>(nu.area_sum * 100.0f / largest) : 0;
        const int partOfTotal = total > 0 ? static_cast<int>(nu.area_sum * 100.0f / total) : 0;
        log(QString::asprintf("%d: %s %s [%d%% %d%%] %.1f %.1f\n", i + 1, name, type, partOfMax, partOfTotal,
                              static_cast<double>(nu.area_sum), static_cast<double>(nu.weighted)));
        QStringList peaks;
        const int np = std::max(0, std::min<int>(nu.npeaks, IDENT_MAX_NUCLIDE_PEAKS));
        for (int k = 0; k < np; ++k) {
            const int index = nu.peaks[k];
            // The entries are indexes into m_peaks, the list given to identify, so that list must
            // not change in between. Elements from m_peak_count on can be left over from an
            // earlier, longer search.
            if (index == IDENT_NO_PEAK || index >= m_peak_count) continue;
            const XP_peak &p = m_peaks[index];
            log(QString::asprintf("    %.1fch [%.1fkeV]\n", static_cast<double>(p.position),
                                  static_cast<double>(p.energy)));
            peaks << QString::asprintf("%.1fch [%.1fkeV]", static_cast<double>(p.position),
                                       static_cast<double>(p.energy));
        }
        dialog->addLine(QString::fromUtf8(name), QString::fromUtf8(type), partOfMax, partOfTotal, nu.area_sum,
                        nu.weighted, peaks.join(QStringLiteral(" ; ")));
    }
    dialog->exec();
}

// Loads the saved choice into the two bound members, lets the dialog edit it and saves it only if
// accepted. Because the settings are read on each call, whatever a cancelled dialog left in the
// members is replaced the next time.
void SpectrumPanel::preferences()
{
    ProgramSettings settings;
    settings.beginGroup(kGroup);
    m_use_user_library = settings.value(kUseKey, 0).toInt();
    m_user_library = settings.value(kPathKey, QStringLiteral("n/a")).toString();
    settings.endGroup();

    bool accepted;
    // The dialog is built once and then reused. Its editors are given the addresses of the two
    // members, so these must live as long as it does.
    if (!m_preferences) {
        m_preferences = new TGenericDialog(this, tr("Preferences"), tr("Ok"), tr("Cancel"), QSize(250, 100));
        auto *search = new QPushButton(QStringLiteral("search"), m_preferences);
        connect(search, &QPushButton::clicked, this, &SpectrumPanel::button_path);
        TGenericPanel *panel = m_preferences->panel();
        panel->addCheckBox(QStringLiteral("Enabled user nuclide library"), &m_use_user_library, m_use_user_library,
                           8, nullptr, QString(), 0, QColor());
        // Room for a real path (library files live anywhere).
        panel->addString(QStringLiteral("User nuclide library"), &m_user_library, QString(), 4096, 8, search,
                         QString(), 0);
        accepted = m_preferences->execute(true);
    } else {
        // The editors exist already, so the freshly read values are pushed into them. The numbers
        // follow the order in which the rows were added: 0 is the check box, 1 the path.
        // button_path relies on the same numbering, so a row inserted before them would shift
        // both.
        m_preferences->updateValue(0, m_use_user_library);
        m_preferences->updateValue(1, m_user_library);
        accepted = m_preferences->execute(false);
    }
    if (accepted) {
        // The group was closed after reading, so it has to be opened again or the keys would land
        // outside it.
        settings.beginGroup(kGroup);
        settings.setValue(kUseKey, m_use_user_library);
        settings.setValue(kPathKey, m_user_library);
        settings.endGroup();
    }
}

// Runs from the search button inside the preferences dialog and only fills in the path row. The
// choice reaches the settings when that dialog is accepted, and the file's contents are not
// checked until nuclideAnalysis reads it.
void SpectrumPanel::button_path()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open File"), QString(), tr("Files (*.*)"));
    if (m_preferences) m_preferences->updateValue(1, path);
}
