/*
 * Turns the read, failed and measuring flags into the dialog's behaviour: subclasses set them
 * while reading, starting and failing, and the methods here act on them.
 */
#include "instruments/common/calibration/instrument_stab_dialog.h"

#include "app/console.h"

#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

namespace calibration {

InstrumentStabDialog::InstrumentStabDialog(QWidget *parent, specGraphWidget &graph, QString deviceClass, int types)
    : StabDialog(parent, graph, std::move(deviceClass), types)
{}

int InstrumentStabDialog::deviceError(const char *what)
{
    Console::log("MAIN", QLatin1String(what) + QLatin1Char('\n'));
    m_failed = true;
    return 3;
}

bool InstrumentStabDialog::measureStopped()
{
    // Cleared on the way out, so a second call gives false and sends no second stop.
    const bool was = m_measuring;
    m_measuring = false;
    return was;
}

void InstrumentStabDialog::showEvent(QShowEvent *event)
{
    StabDialog::showEvent(event);
    if (m_read || m_refused) return;
    m_refused = true;
    // The zero timer lets the show event finish before the dialog closes; if the dialog is
    // destroyed first, the call is dropped.
    QTimer::singleShot(0, this, &InstrumentStabDialog::refuse);
}

void InstrumentStabDialog::refuse()
{
    // The dialog goes first, so that only the box shows; it belongs to the
    // dialog's owner.
    QPointer<QWidget> owner = parentWidget();
    done(3);
    QMessageBox::critical(owner, QStringLiteral("Energy calibration error"),
                          QStringLiteral("Failed due to internal device error!"), QMessageBox::Ok);
}

} // namespace calibration
