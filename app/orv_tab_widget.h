#ifndef ORVANE_APP_ORV_TAB_WIDGET_H
#define ORVANE_APP_ORV_TAB_WIDGET_H

#include <QString>
#include <QTabWidget>

#include <memory>

class QByteArray;
class Spectrum;

// The tab widget in the middle of the main window: device tabs and spectrum
// tabs. Its tab bar is hidden while it holds exactly one page. It takes spectra
// dragged onto it in the program's own MIME type: dropped on the tab of a
// spectrum page they go into a slot of that page's graph chosen by the
// operator; dropped beside the tabs (or, with one page, into its top-left
// corner) they open a new spectrum tab through the main window.
class OrvTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit OrvTabWidget(QWidget *parent = nullptr);

    static const char *const MIME_TYPE; // "application/x-orvane"
    // Drag payloads with more channels are refused.
    static const int MAX_DROP_CHANNELS = 65536;

    // The spectrum of a drag payload, or null with the reason in *error when the
    // bytes are not one whole spectrum.
    static std::shared_ptr<Spectrum> decodeSpectrum(const QByteArray &bytes, QString *error = nullptr);

signals:
    void createSpectrum(int index, std::shared_ptr<Spectrum> spectrum);
    // A page came or went.
    void pagesChanged();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void updateTabBar();
    // Shows the spectrum in a slot of a spectrum page; false when the page is
    // no spectrum page.
    bool dropOnSpectrumPage(int tabIndex, const std::shared_ptr<Spectrum> &spectrum);
    // Asks which graph slot (0 to 9) a spectrum dropped on tab `tabIndex` goes to.
    int chooseSlot(int tabIndex);

    qint32 m_drop_allowed = 0;
};

#endif
