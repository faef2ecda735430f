#include "instruments/hz8/hz8_data.h"

#include "device/p3_protocol.h"
#include "protocols/p12_protocol.h"

HZ8Data::HZ8Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12, QWidget *parent)
    : QWidget(parent), p3(std::move(p3)), p12(std::move(p12))
{
}

HZ8Data::~HZ8Data() = default;

void HZ8Data::tabSwitched(int) {}
