/*
 * Takes spectra dropped on the tabs and keeps the tab bar in step with the page count. While a
 * drag hovers, dragMoveEvent() records in m_drop_allowed whether the place is acceptable;
 * dropEvent() relies on that flag, decodes the payload and either fills a graph slot of an
 * existing spectrum page or emits createSpectrum() for a new tab. The payload is checked in full
 * before any page sees it.
 */
#include "app/orv_tab_widget.h"

#include "app/console.h"
#include "device/spectrum.h"
#include "deviceui/gendlg.h"
#include "spectrum/spec_graph.h"
#include "spectrum/spectrum_panel.h"
#include "spectrum/simple_spectrum_serializer.h"

#include <QByteArray>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTabBar>

const char *const OrvTabWidget::MIME_TYPE = "application/x-orvane";

namespace {

const int kMaxLabelChars = 4096;
// Two 64-bit times, four doubles, the neutron count, the label's length field
// and the negative-values flag.
const qint64 kFixedBytes = 8 + 8 + 4 * 8 + 4 + 4 + 4;
// A label character takes two bytes and a channel four, so the limit is 60 + 2 * 4096 + 4 * 65536
// = 270396 bytes.
const qint64 kMaxBytes = kFixedBytes + 2 * qint64(kMaxLabelChars) + 4 * qint64(OrvTabWidget::MAX_DROP_CHANNELS);

} // namespace

OrvTabWidget::OrvTabWidget(QWidget *parent) : QTabWidget(parent)
{
    Spectrum::metaTypeId();
    setAcceptDrops(true);
    tabBar()->setAcceptDrops(true);
}

std::shared_ptr<Spectrum> OrvTabWidget::decodeSpectrum(const QByteArray &bytes, QString *error)
{
    auto refuse = [error](const char *why) -> std::shared_ptr<Spectrum> {
        if (error) *error = QString::fromLatin1(why);
        return nullptr;
    };
    if (bytes.size() < kFixedBytes) return refuse("the data is too short for a spectrum");
    if (bytes.size() > kMaxBytes) return refuse("the data is too long for a spectrum");

    // The form is fixed whatever this build's stream defaults are: big-endian,
    // doubles, Qt 5.15 strings.
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    in.setByteOrder(QDataStream::BigEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);

    auto spectrum = std::make_shared<Spectrum>();
    SimpleSpectrumSerializer serializer(spectrum);
    in >> serializer;
    // The stream does not stop at a short read but only sets its status, so the filled spectrum
    // means nothing until this test has passed.
    if (in.status() != QDataStream::Ok) return refuse("the data ends inside a value");
    // The byte limit alone does not bound the label: one of 5000 characters takes 10000 bytes and
    // fits easily when there are few channels.
    if (spectrum->property("label").toString().size() > kMaxLabelChars) return refuse("the label is too long");
    if (spectrum->size() == 0) return refuse("the spectrum has no channels");
    // Needed besides the byte limit for the same reason: with an empty label, 270396 bytes have
    // room for (270396 - 60) / 4 = 67584 channels.
    if (spectrum->size() > static_cast<unsigned long long>(MAX_DROP_CHANNELS))
        return refuse("the spectrum has too many channels");
    if (error) error->clear();
    return spectrum;
}

namespace {

bool carriesSpectrum(const QDropEvent *event)
{
    return event->mimeData() && event->mimeData()->hasFormat(QLatin1String(OrvTabWidget::MIME_TYPE));
}

} // namespace

// Anything else (a file from a file manager) is refused at once: a source that
// deletes what it moved must never be told that a drop here took it.
void OrvTabWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesSpectrum(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void OrvTabWidget::dragMoveEvent(QDragMoveEvent *event)
{
    const bool ours = carriesSpectrum(event);
    // Cleared on every move, so the drop is judged by the last position and not by an earlier one
    // that was acceptable.
    m_drop_allowed = 0;
    if (ours && count() > 1) {
        QRect beside = tabBar()->geometry();
        // The strip 150 pixels to the right of the bar counts as beside the tabs: a bar 400 pixels
        // wide accepts up to 550.
        beside.setWidth(beside.width() + 150);
        m_drop_allowed = event->answerRect().intersects(beside) ? 1 : 0;
    } else if (ours && count() == 1) {
        // The tab bar is hidden: its place is the top-left corner.
        m_drop_allowed = event->answerRect().intersects(QRect(0, 0, 200, 30)) ? 1 : 0;
    }
    if (m_drop_allowed)
        event->acceptProposedAction();
    else
        event->ignore();
}

void OrvTabWidget::dropEvent(QDropEvent *event)
{
    if (!m_drop_allowed) {
        event->ignore();
        return;
    }
    // The permission is used up here, so the next drop needs a move event of its own.
    m_drop_allowed = 0;

    QString error;
    const std::shared_ptr<Spectrum> spectrum =
        decodeSpectrum(event->mimeData()->data(QLatin1String(MIME_TYPE)), &error);
    if (!spectrum) {
        // Set before the warning box, which runs its own event loop until the operator closes it.
        event->ignore();
        Console::log("MAIN", QStringLiteral("Spectrum drop refused: ") + Console::escape(error) +
                                 QStringLiteral(".\n"));
        QMessageBox::warning(this, tr("Spectrum drop"),
                             tr("The dropped data is not a valid spectrum: %1.").arg(error));
        return;
    }

    // With a single page the bar is hidden and there is no tab to hit, so the drop goes straight
    // to a new tab. With no page nothing is created.
    if (count() < 2) {
        if (count() == 1) {
            emit createSpectrum(0, spectrum);
            // Selecting the last page shows the new one only if the connected slot has appended it
            // before emit returns, as a direct connection does.
            setCurrentIndex(count() - 1);
            event->acceptProposedAction();
        }
        return;
    }

    // tabAt() expects the bar's own coordinates and gives -1 beside the tabs, which is the case
    // that opens a new tab.
    const int tab = tabBar()->tabAt(tabBar()->mapFrom(this, event->pos()));
    if (tab < 0) {
        emit createSpectrum(0, spectrum);
        setCurrentIndex(count() - 1);
        event->acceptProposedAction();
        return;
    }
    if (dropOnSpectrumPage(tab, spectrum)) {
        setCurrentIndex(tab);
        event->acceptProposedAction();
    }
}

int OrvTabWidget::chooseSlot(int tabIndex)
{
    // The graph has ten slots; a tab further right starts at the last one.
    int slot = qBound(0, tabIndex, GRAPH_SLOTS - 1);
    QStringList entries;
    // The entries read 1 to 10 while the slots count from 0 to 9.
    for (int i = 1; i <= GRAPH_SLOTS; ++i) entries << QString::number(i);
    TGenericDialog dialog(this, tr("spectrum slot"), tr("Ok"), tr("Cancel"), QSize(230, -1));
    dialog.panel()->addChoiceInt(tr("spectrum slot"), entries, &slot, 0, 8, nullptr, QString(), 0);
    dialog.execute(true);
    // Cancel keeps the starting entry; either way the spectrum is shown.
    return qBound(0, slot, GRAPH_SLOTS - 1);
}

bool OrvTabWidget::dropOnSpectrumPage(int tabIndex, const std::shared_ptr<Spectrum> &spectrum)
{
    // The page type is tested before the dialog opens, so a drop on a device tab asks the operator
    // nothing.
    auto *page = qobject_cast<SpectrumPanel *>(widget(tabIndex));
    if (!page) return false;
    const int slot = chooseSlot(tabIndex);
    page->spectGraph()->showSpectrum(slot, spectrum, nullptr);
    page->loadedSpectrum(slot, spectrum->property("label").toString());
    return true;
}

void OrvTabWidget::tabInserted(int)
{
    // Qt calls this once the page is in, so count() already includes it.
    updateTabBar();
    emit pagesChanged();
}

void OrvTabWidget::tabRemoved(int)
{
    updateTabBar();
    emit pagesChanged();
}

// Only a count of exactly one hides the bar; an empty widget shows it. The one-page branches of
// dragMoveEvent() and dropEvent() depend on this.
void OrvTabWidget::updateTabBar() { tabBar()->setVisible(count() != 1); }
