#ifndef ORVANE_INSTRUMENTS_HZ8_USER_NUCLIB_WIDGET_H
#define ORVANE_INSTRUMENTS_HZ8_USER_NUCLIB_WIDGET_H

#include "app/permissions.h"

#include <QDialog>

#include <memory>

class P3Protocol;
class P12Protocol;

// The HZ-8's user nuclide libraries: list, upload, download, delete.
class UserNuclibWidget : public QDialog {
    Q_OBJECT
public:
    UserNuclibWidget(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12, const Permissions &perm,
                     QWidget *parent = nullptr);
    ~UserNuclibWidget() override;

public slots:
    // Runs the dialog modally and returns its result.
    int execute();

private:
    std::shared_ptr<P12Protocol> p12;
};

#endif
