#ifndef ORVANE_INSTRUMENTS_VN16_VN16_STAB_DIALOG_H
#define ORVANE_INSTRUMENTS_VN16_VN16_STAB_DIALOG_H

#include <QDialog>
#include <QList>
#include <QMetaObject>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class Spectrum;
class specGraphWidget;

namespace instruments_detail {
class VN16Link;
}

// The instrument's own Cs-137 stabilisation (VN-16 and VN-17): Start sends the
// start command and follows the stabilisation spectra the instrument streams;
// Stop, or the instrument's result, stops it. Result 1 shows success on lime,
// 2 the instrument's time-out on red. Closing the dialog (Escape included) while
// it runs stops the stabilisation first.
class VN16StabDialog : public QDialog {
    Q_OBJECT
public:
    VN16StabDialog(QWidget *parent, const instruments_detail::VN16Link &link);
    ~VN16StabDialog() override;

    bool running() const { return m_running != 0; }
    specGraphWidget *graph() const { return m_graph; }

public slots:
    void startStab();
    void stopStab();
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void csStabResults(int status);
    void on_btn_start_stop_clicked();
    void on_btn_quit_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    const instruments_detail::VN16Link &m_link;
    specGraphWidget *m_graph;
    QLabel *m_label;
    QProgressBar *m_progress;
    QPushButton *m_start_stop;
    QPushButton *m_quit;
    int m_running = 0;
    QList<QMetaObject::Connection> m_connections;
};

// The same dialog on the VN-17.
class VN17StabDialog : public VN16StabDialog {
    Q_OBJECT
public:
    VN17StabDialog(QWidget *parent, const instruments_detail::VN16Link &link);
};

#endif
