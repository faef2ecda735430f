#include "instruments/bw21/bw21_params.h"

#include "deviceui/params_dialog.h"
#include "instruments/common/params/page.h"
#include "instruments/common/params/rows.h"

#include <QStringList>

#include <cstring>

using params::ParamRows;

namespace conv = params::conv;

BW21Params::BW21Params(std::shared_ptr<P1Protocol> p1protocol, const Permissions &perm)
    : p1(std::move(p1protocol)), m_perm(perm)
{}

BW21Params::~BW21Params() = default;

QStringList BW21Params::alarmRates()
{
    return {QStringLiteral("1E-1"), QStringLiteral("1E-2"), QStringLiteral("1E-3"),
            QStringLiteral("1E-4"), QStringLiteral("1E-5"), QStringLiteral("1E-6")};
}

bool BW21Params::show(QString dev_class)
{
    P1_param block;
    std::memset(&block, 0, sizeof block);
    if (!p1 || !p1->getParams(block)) {
        params::readError();
        return false;
    }

    ParamRows rows(&block, int(sizeof block));
    // Each editor holds what its field can: 8-bit rows up to 255, tenths up to 6553.5.
    rows.spin(QStringLiteral("Gain ADC"), QStringLiteral("Params.gainADC"), 0, 255).field(PARAM_FIELD(P1_param, gainADC));
    rows.spin(QStringLiteral("Offset ADC"), QStringLiteral("Params.offsetADC"), 0, 255)
        .field(PARAM_FIELD(P1_param, offsetADC));
    rows.spin(QStringLiteral("Low level discriminator"), QStringLiteral("Params.LLDiscr"), 0, 255)
        .field(PARAM_FIELD(P1_param, LLDiscr));
    rows.spin(QStringLiteral("High voltage potentiometer"), QStringLiteral("Params.potHV"), 0, 65535)
        .field(PARAM_FIELD(P1_param, potHV));
    rows.dspin(QStringLiteral("Peak position Cs"), QStringLiteral("Params.ppCs"), 0.0, 6553.5, 1)
        .field(PARAM_FIELD(P1_param, ppCs), conv::scaled(10));
    rows.dspin(QStringLiteral("FWHM of Cs-137"), QStringLiteral("Params.fwhmCs"), 0.0, 6553.5, 1)
        .field(PARAM_FIELD(P1_param, fwhmCs), conv::scaled(10));
    // An index above 5 shows the first rate and stays as read unless a rate is chosen.
    rows.combo(QStringLiteral("Gamma false alarm rate"), QStringLiteral("Params.alarmGAMMA"), alarmRates())
        .field(PARAM_FIELD(P1_param, alarmGAMMA));
    // Bits 4 to 7 are the instrument's own and stay as read.
    const params::Field flags = PARAM_FIELD(P1_param, flags);
    rows.check(QStringLiteral("High loudness"), QStringLiteral("high_loudness")).field(flags.bits(P1_FLAG_HIGH_LOUDNESS));
    rows.check(QStringLiteral("Buzzer enabled"), QStringLiteral("buzzer_enabled"))
        .field(flags.bits(P1_FLAG_BUZZER_ENABLED));
    rows.check(QStringLiteral("Button beep"), QStringLiteral("button_beep")).field(flags.bits(P1_FLAG_BUTTON_BEEP));
    rows.check(QStringLiteral("Backlight enabled"), QStringLiteral("backlight_enabled"))
        .field(flags.bits(P1_FLAG_BACKLIGHT_ENABLED));

    if (!params::runPage(rows, dev_class, params::defaultFile(dev_class, QString(), false))) return false;
    return params::reportWrite(p1->setParams(block), dev_class);
}
