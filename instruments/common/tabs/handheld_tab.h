#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_TAB_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_TAB_H

// What the device tabs of the handheld gamma spectrometers (the HZ-8, the VN-8 Mk2
// family, the VN-16 and VN-17) show and ask alike: the summary's numbers and its
// record-list rows, the firmware version text, the deletion of the record
// database with its restart note, and the assay-method dialog they hold.

#include "protocols/hh_protocol.h"
#include "protocols/p12_records.h"

#include <QMessageBox>
#include <QString>

#include <cstring>
#include <functional>
#include <utility>

class QTreeWidget;
class QWidget;

namespace tabs {

// A float as printf's %g writes it (six significant digits).
QString generalNumber(float value);

// The fill state of the six record lists, "<used>/<capacity>", in the summary's
// order: identify (when `identify`), assay (when `assay`), survey, stabilisation,
// log and alarm records; the values empty when `memory` is null (the read failed).
void addUsageRows(QTreeWidget *list, const P12_memory_usage *memory, bool identify, bool assay);

// The firmware version text at the start of the versions record; empty when it
// cannot be read.
template <class Versions, class Protocol>
QString firmwareVersion(const Protocol &protocol)
{
    Versions v;
    std::memset(static_cast<void *>(&v), 0, sizeof v);
    if (!protocol.getVersions(v)) return QString();
    // The record holds no terminator of its own when the text fills it.
    return hh::readText(v.text, sizeof v.text);
}

// The instrument's parameter record; all zeros when it could not be read (or
// there is no protocol), and *ok says which.
template <class Params, class Protocol>
Params readParams(Protocol *protocol, bool *ok = nullptr)
{
    Params p;
    std::memset(static_cast<void *>(&p), 0, sizeof p);
    const bool read = protocol && protocol->getParams(p);
    if (!read) std::memset(static_cast<void *>(&p), 0, sizeof p);
    if (ok) *ok = read;
    return p;
}

// Asks `question` in a critical box titled `title`; on Yes runs `remove`. Only
// when the instrument accepted it comes the restart note ("Unit restart is
// required!" unless the model names its own) under "Data write protection"; a refusal or
// silence shows "Could not delete records!" under the question's title. True when
// the records were deleted.
bool deleteRecords(QWidget *parent, const QString &title, const QString &question, const std::function<bool()> &remove,
                   const QString &restartNote = QString());

// Sends the switch of the instrument's background stabilisation on or off; a
// refusal or silence is told on "DEVICES" and in a box titled after the button.
// True when the instrument accepted it: only then may the buttons change colour.
bool switchBgStab(QWidget *parent, bool on, const std::function<bool()> &send);

// The tab's assay-method dialog: one at a time, each page in a fresh dialog from
// `make` (which connects its method_calib signal to the tab's page slot). The
// held dialog is deleted with the host.
template <class Dialog>
class MethodDialogHost {
public:
    explicit MethodDialogHost(std::function<Dialog *()> make) : m_make(std::move(make)) {}
    ~MethodDialogHost() { delete m_dialog; }
    MethodDialogHost(const MethodDialogHost &) = delete;
    MethodDialogHost &operator=(const MethodDialogHost &) = delete;

    Dialog *dialog() const { return m_dialog; }

    // The method list, once the names table reads (on silence as on a non-zero
    // status the tab says so and the new dialog stays hidden).
    template <class Names, class Protocol>
    void openList(QWidget *tab, Protocol *protocol)
    {
        Dialog *d = renew();
        Names names;
        std::memset(static_cast<void *>(&names), 0, sizeof names);
        int status = 0;
        if (!protocol || !protocol->getCalibrationMethodNames(names, status)) {
            QMessageBox::critical(tab, QObject::tr("Database error"),
                                  QObject::tr("Could not read from unit!\n Please wait..."), QMessageBox::Ok);
            return;
        }
        d->showPage(1);
        d->show();
    }
    // Page `page` in a fresh dialog.
    void openPage(int page)
    {
        Dialog *d = renew();
        d->showPage(page);
        d->show();
    }

private:
    Dialog *renew()
    {
        if (m_dialog) {
            // The dialog may be the sender whose handler is still running.
            m_dialog->disconnect();
            m_dialog->hide();
            m_dialog->deleteLater();
        }
        m_dialog = m_make();
        return m_dialog;
    }

    std::function<Dialog *()> m_make;
    Dialog *m_dialog = nullptr;
};

} // namespace tabs

#endif
