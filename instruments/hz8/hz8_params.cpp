#include "instruments/hz8/hz8_params.h"

#include "device/p3_protocol.h"
#include "protocols/p12_protocol.h"

HZ8Params::HZ8Params(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12, const Permissions &perm)
    : p3(std::move(p3)), p12(std::move(p12)), perm(perm)
{
}

HZ8Params::~HZ8Params() = default;

bool HZ8Params::show(QString)
{
    return false;
}
