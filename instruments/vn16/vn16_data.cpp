/*
 * Binds the shared stored-data page to the VN-16 by naming its record types and constants, and
 * puts the finished page behind the widget.
 */
#include "instruments/vn16/vn16_data.h"

#include "instruments/vn16/vn16_data_page.h"
#include "protocols/p15_protocol.h"
#include "ui_vn16_data.h"

namespace instruments_detail {

struct VN16Records {
    typedef VN16Data Widget;
    static constexpr const char *kContext = "VN16Data";
    static constexpr const char *kPrefix = "vn16";
    // False drops the one-second branches at compile time, so this struct needs no one_second or
    // energy type.
    static constexpr bool kOneSecond = false;
    typedef P15_survey_entry survey;
    typedef P15_identify_entry identify;
    typedef P15_system_log_entry log;
    typedef P15_assay_log_entry assay;
    typedef P15_calibration_log_entry calib;
    typedef P15_stab_log_entry stab;
    typedef P15_expanded_spectrum_data expanded;
    typedef P15_params params;
};

} // namespace instruments_detail

VN16Data::VN16Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P15Protocol> p15)
{
    d.reset(new instruments_detail::VNDataPage<Ui_VN16Data, P15Protocol, instruments_detail::VN16Records>(
        this, std::move(p3), std::move(p15)));
}
