#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_METHOD_CALIB_WIDGET_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_METHOD_CALIB_WIDGET_H

#include <QDialog>

#include <memory>

class P12Protocol;

// The HZ-8's assay-method editor. Each page is shown by a fresh dialog: the
// dialog asks its host for one with method_calib(page).
class MethodCalibrationWidget : public QDialog {
    Q_OBJECT
public:
    MethodCalibrationWidget(std::shared_ptr<P12Protocol> p12, QWidget *parent = nullptr);
    ~MethodCalibrationWidget() override;

    // 1: the method list, 2: the editor of the chosen method.
    void showPage(int page);

signals:
    void method_calib(int page);

private:
    std::shared_ptr<P12Protocol> p12;
};

#endif
