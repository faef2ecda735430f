#ifndef ORVANE_WIZARDS_SPEC_WIDGET_H
#define ORVANE_WIZARDS_SPEC_WIDGET_H

// A small application-modal window that previews one spectrum given as
// channel counts, with a Cancel button that hides it. The assay-method
// editors create it once and reuse it for every preview.

#include <QVector>
#include <QWidget>

class Ui_SpecWidget;
class specGraphWidget;

class SpecWidget : public QWidget {
    Q_OBJECT
public:
    explicit SpecWidget(QWidget *parent = nullptr);
    ~SpecWidget() override;

    specGraphWidget *graph() const;

public slots:
    // Shows the counts in slot 0 over as many channels as they are, at
    // 3072 / length keV per channel; null or empty counts clear the window.
    // The caller keeps the vector.
    void loadSpectrum(QVector<int> *spect);
    // Hides the window; it can be shown again.
    void on_btn_cancel_clicked();

private:
    Ui_SpecWidget *ui;
};

#endif
