#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_COMMANDS_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_COMMANDS_H

// What the commands of the handheld gamma spectrometers' tabs (the HZ-8, the
// VN-8 Mk2 family, the VN-16 and VN-17, and the VN-19BG's deletion) do alike: the
// deletion of the record database with its restart note, the background
// stabilisation switch, and the assay-method dialog a tab holds.

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <cstring>
#include <functional>
#include <utility>

class QWidget;

namespace tabs {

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
