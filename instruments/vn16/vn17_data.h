#ifndef ORVANE_INSTRUMENTS_VN16_VN17_DATA_H
#define ORVANE_INSTRUMENTS_VN16_VN17_DATA_H

#include "instruments/vn16/vn_data.h"

#include <memory>

class P3Protocol;
class P24Protocol;

// The VN-17 tab's "Stored data" page: the VN-16's page (vn_data.h) over
// P24Protocol, exporting under "vn17_", with a seventh page for the one-second
// spectra and their energy records. Entering the page (tabSwitched(1)) reads the
// instrument's "Store 1s spectra": while it is saving, the one-second buttons are
// disabled.
class VN17Data : public VNData {
    Q_OBJECT
public:
    VN17Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P24Protocol> p24);

public slots:
    void cleanData1sSpect();

private slots:
    void on_btn_read_1s_clicked();
    void on_btn_save_1s_clicked();
    void on_btn_delete_1s_clicked();
    void on_btn_delete_all_1s_clicked();
    void on_table_1s_spectra_clicked(QModelIndex index);
};

#endif
