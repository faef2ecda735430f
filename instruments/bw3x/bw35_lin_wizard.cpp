/*
 * Adapts the shared P2 linearisation to these models by answering its detector question and by
 * resetting the energy calibration on P4 once the upload is done.
 */
#include "instruments/bw3x/bw35_lin_wizard.h"

#include "instruments/common/params/model_revision.h"

#include <cstring>

using calibration::P2LinWizard;
using params::ModelRevision;

BW35LinWizard::BW35LinWizard(specGraphWidget *graph, std::shared_ptr<P2Protocol> p2protocol,
                             std::shared_ptr<P3Protocol> p3protocol, std::shared_ptr<P4Protocol> p4protocol,
                             bool testMode, QWidget *parent)
    : P2LinWizard(graph, std::move(p2protocol), testMode, parent, true, false), p3(std::move(p3protocol)),
      p4(std::move(p4protocol))
{}

bool BW35LinWizard::readDetectorFlag()
{
    P3Protocol::Revision rev;
    // An unreadable revision counts as no BGO detector.
    if (!p3 || !p3->getModelRev(rev)) return false;
    return P4Protocol::modelHasFeature(ModelRevision::decode(rev.value).model, P4Protocol::FeatureBGO);
}

bool BW35LinWizard::finishUpload()
{
    // Only a record that was read is written back.
    P4_params params;
    // The whole record is written back with just a3 changed, so every other parameter keeps the
    // value read. With a3 = 0, 3, 0 channel 100 stands for 300 keV.
    std::memset(&params, 0, sizeof params);
    if (!p4 || !p4->getParams(params)) return false;
    params.a3[0] = 0.0f;
    params.a3[1] = 3.0f;
    params.a3[2] = 0.0f;
    return p4->setParams(params);
}
