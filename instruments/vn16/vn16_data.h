#ifndef ORVANE_INSTRUMENTS_VN16_VN16_DATA_H
#define ORVANE_INSTRUMENTS_VN16_VN16_DATA_H

#include "instruments/vn16/vn_data.h"

#include <memory>

class P3Protocol;
class P15Protocol;

// The VN-16 tab's "Stored data" page (vn_data.h), exporting under "vn16_".
class VN16Data : public VNData {
    Q_OBJECT
public:
    VN16Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P15Protocol> p15);
};

#endif
