/*
 * Adapts the shared P2 linearisation wizard to this probe through constructor flags and three
 * overrides.
 */
#include "instruments/vn12/vn12_lin_wizard.h"

#include <cstdio>

using calibration::P2LinWizard;

VN12LinWizard::VN12LinWizard(specGraphWidget *graph, std::shared_ptr<P2Protocol> p2protocol,
                             std::shared_ptr<P3Protocol> p3protocol, bool testMode, QWidget *parent)
    : P2LinWizard(graph, std::move(p2protocol), testMode, parent, false, true), p3(std::move(p3protocol))
{}

float VN12LinWizard::maxChannelDiff() const { return 5.0f; }

bool VN12LinWizard::readDetectorFlag() { return false; }

void VN12LinWizard::curveFailed(int code)
{
    std::printf("error #:%d\n", code);
    // Flushed so that the message appears at once even when standard output is buffered.
    std::fflush(stdout);
}
