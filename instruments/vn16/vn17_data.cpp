/*
 * Binds the shared stored-data page to the VN-17. A traits struct names the P24 record types, the
 * constructor builds the page object from them, and the one-second slots forward to that object or
 * to the base class's delete and click helpers.
 */
#include "instruments/vn16/vn17_data.h"

#include "instruments/vn16/vn16_data_page.h"
#include "protocols/p24_protocol.h"
#include "ui_vn17_data.h"

namespace instruments_detail {

// Read at compile time by VNDataPage, so the member names must stay as that template spells them.
struct VN17Records {
    typedef VN17Data Widget;
    static constexpr const char *kContext = "VN17Data";
    static constexpr const char *kPrefix = "vn17";
    static constexpr bool kOneSecond = true;
    typedef P24_survey_entry survey;
    typedef P24_identify_entry identify;
    typedef P24_system_log_entry log;
    typedef P24_assay_log_entry assay;
    typedef P24_calibration_log_entry calib;
    typedef P24_stab_log_entry stab;
    typedef P24_expanded_spectrum_data expanded;
    typedef P24_params params;
    typedef P24_1s_spectrum_entry one_second;
    typedef P24_energy_entry energy;
};

} // namespace instruments_detail

VN17Data::VN17Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P24Protocol> p24)
{
    // Fills the base class's d, through which the slots work; until then it is null.
    d.reset(new instruments_detail::VNDataPage<Ui_VN17Data, P24Protocol, instruments_detail::VN17Records>(
        this, std::move(p3), std::move(p24)));
}

void VN17Data::cleanData1sSpect() { d->clean(Log::OneSecond); }
void VN17Data::on_btn_read_1s_clicked() { d->read(Log::OneSecond); }
void VN17Data::on_btn_save_1s_clicked() { d->save(Log::OneSecond); }
void VN17Data::on_btn_delete_1s_clicked() { deleteOne(Log::OneSecond); }
void VN17Data::on_btn_delete_all_1s_clicked() { deleteAll(Log::OneSecond); }
void VN17Data::on_table_1s_spectra_clicked(QModelIndex index) { clicked(Log::OneSecond, index); }
