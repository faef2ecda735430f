#include "instruments/bw3x/bw35_params.h"

#include "app/console.h"
#include "app/string_utils.h"
#include "deviceui/device_ui.h"
#include "deviceui/params_dialog.h"
#include "deviceui/slave_params_serializer.h"
#include "instruments/common/tabs/destructive_question.h"
#include "instruments/common/params/model_revision.h"
#include "instruments/common/params/p2_params_view.h"
#include "instruments/common/params/rows.h"

#include <QDateTime>
#include <QMessageBox>
#include <QStringList>

#include <cfloat>
#include <cstring>
#include <vector>

using params::ModelRevision;
using params::ParamRows;
using tabs::askDestructive;

namespace {

using params::Conversion;
using params::Field;
namespace conv = params::conv;

// The page's working copy: both boards' records in one, so that one row table
// covers the master and the slave half.
#pragma pack(push, 1)
struct BW35Record {
    P4_params m;
    P2_param_all s;
};
#pragma pack(pop)
static_assert(sizeof(BW35Record) == sizeof(P4_params) + sizeof(P2_param_all), "packed");

#define MASTER(member) PARAM_FIELD(BW35Record, m.member)

const int kSlaveAt = int(offsetof(BW35Record, s));

// A field of a slave block: its offset inside the block, shifted to block b.
Field slaveField(const Field &inBlock, int b) { return inBlock.shifted(kSlaveAt + params::blockOffset(b)); }
#define SLAVE(member, b) slaveField(PARAM_FIELD(P2_param_block, member), b)

struct Model {
    int index;
    const char *name;
};
// The order of the rows.
const Model kModelRows[] = {{0, "BW-30"}, {4, "BW-31"}, {1, "BW-35"}, {2, "BW-52"}, {3, "BW-53"}, {8, "VN-5"},
                            {9, "VN-6"},  {16, "VN-7"}, {10, "HZ-5"}, {11, "HZ-6"}, {6, "VN-8"}, {7, "VN-24"}};

QString hexPair(unsigned char b) { return QStringLiteral("%1").arg(unsigned(b), 2, 16, QLatin1Char('0')); }

// Six bytes as "hh:hh:hh:hh:hh:hh"; written back part by part (a missing or
// unreadable part gives 0).
Conversion address(int offset)
{
    Conversion c;
    c.show = [offset](const QVariant &, const ParamRows &rows) -> QVariant {
        const auto *p = static_cast<const unsigned char *>(rows.record()) + offset;
        QStringList parts;
        for (int i = 0; i < 6; ++i) parts << hexPair(p[i]);
        return parts.join(QLatin1Char(':'));
    };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant {
        const QStringList parts = edited.toString().split(QLatin1Char(':'));
        QByteArray b(6, '\0');
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            const uint v = parts.value(i).trimmed().toUInt(&ok, 16);
            b[i] = char(ok && v <= 0xFF ? v : 0);
        }
        return b;
    };
    return c;
}

// The pin's text right-aligned in 10 characters padded with "0"; written as its
// first 10 characters, the rest of the field zero.
Conversion gpsPin()
{
    Conversion c;
    c.show = [](const QVariant &stored, const ParamRows &) -> QVariant {
        return QString::fromLatin1(stored.toByteArray()).rightJustified(10, QLatin1Char('0'));
    };
    c.store = [](const QVariant &edited, const ParamRows &) -> QVariant { return edited.toString().left(10).toUtf8(); };
    return c;
}

void say(const QString &text) { Console::log(DeviceUI::DEV_LOG, text); }
QString okFailed(bool ok) { return ok ? QStringLiteral("OK\n") : QStringLiteral("FAILED\n"); }

// The "Erasing memory" notice before an identity write; Cancel skips the write.
bool confirmErase(const QString &what)
{
    return askDestructive(nullptr, QMessageBox::Critical, QObject::tr("Erasing memory"),
                          QObject::tr("The User nuclide library will be erased - %1").arg(what),
                          QMessageBox::Ok | QMessageBox::Cancel);
}

// The element rows of a collapsed sub-section.
void elements(ParamRows &rows, const QString &section, int count, const QString &keyPattern,
              const std::function<Field(int)> &field, double minimum, double maximum, int decimals)
{
    rows.section(section, QStringLiteral(""), false);
    for (int i = 0; i < count; ++i) {
        const QString label = QString::number(i), key = keyPattern.arg(i);
        if (decimals < 0)
            rows.spin(label, key, int(minimum), int(maximum)).field(field(i));
        else
            rows.dspin(label, key, minimum, maximum, decimals).field(field(i));
    }
    rows.up();
}

} // namespace

namespace instruments_detail {

float LLDSeg2mV::seg2mV(unsigned short seg) { return float(seg) * 2430.0f * 0.000244140625f; }

void LLDSeg2mV::convert(const QString &what, const QVariant &value)
{
    if (!what.endsWith(QLatin1String("LLDiscr"))) return;
    emit showmV(QString(what).replace(QLatin1String("LLDiscr"), QLatin1String("mv")),
                seg2mV(static_cast<unsigned short>(value.toInt())));
}

float HVSeg2V::seg2V(unsigned short seg) { return float(seg) * 0.9565f + 12.6f + 0.5f; }

void HVSeg2V::convertV(const QString &what, const QVariant &value)
{
    if (!what.endsWith(QLatin1String("PotHV"))) return;
    emit showV(QString(what).replace(QLatin1String("PotHV"), QLatin1String("v")),
               seg2V(static_cast<unsigned short>(value.toInt())));
}

} // namespace instruments_detail

BW35Params::BW35Params(std::shared_ptr<P2Protocol> p2protocol, std::shared_ptr<P3Protocol> p3protocol,
                       std::shared_ptr<P4Protocol> p4protocol, const Permissions &perm)
    : p2(std::move(p2protocol)), p3(std::move(p3protocol)), p4(std::move(p4protocol)), m_perm(perm)
{
}

BW35Params::~BW35Params() = default;

bool BW35Params::show(QString dev_class, bool standby_mode)
{
    const bool master = m_perm >= Permissions::MASTER;
    const bool guru = m_perm == Permissions::UBERGURU;

    // Reading, before any widget exists.
    const QString serial = p3 ? p3->getSerial() : QString();
    P3Protocol::Revision rev;
    const bool revOk = p3 && p3->getModelRev(rev);
    const ModelRevision read = ModelRevision::decode(revOk ? rev.value : 0);
    BW35Record rec;
    std::memset(&rec, 0, sizeof rec);
    if (!p4 || !p4->getParams(rec.m) || !p2 || !p2->getParams(rec.s)) {
        say(QStringLiteral("Params read error!\n"));
        return false;
    }

    ParamsDialog dialog(dev_class + QStringLiteral(" params"),
                        (dev_class + QLatin1Char('_') + safeFileNamePart(serial) + QStringLiteral("_params.txt")).toLower(),
                        master ? ParamsDialog::SAVE_BUTTON | ParamsDialog::LOAD_BUTTON : 0);
    dialog.setCaption(dev_class + QStringLiteral(" params"));
    dialog.addNewExport(SlaveParamsSerializer::createSerializer, QStringLiteral("Slave params"), QStringLiteral("asc"),
                        ParamsDialog::EXPORT_SAVE);
    instruments_detail::LLDSeg2mV mV;
    instruments_detail::HVSeg2V volts;
    connect(&dialog, &ParamsDialog::valueChanged, &mV, &instruments_detail::LLDSeg2mV::convert);
    connect(&mV, &instruments_detail::LLDSeg2mV::showmV, &dialog, &ParamsDialog::changeValue);
    connect(&dialog, &ParamsDialog::valueChanged, &volts, &instruments_detail::HVSeg2V::convertV);
    connect(&volts, &instruments_detail::HVSeg2V::showV, &dialog, &ParamsDialog::changeValue);

    ParamRows rows(&rec, int(sizeof rec));

    // The maker's serial code in the slave blocks' texts.
    const QString code = params::makerCode(rec.s.defaults);
    const bool codeWritable = standby_mode && params::canHoldMakerCode(rec.s);
    int makerRow = -1;
    {
        const QString label = QStringLiteral("Maltrove serial number");
        ParamRows::Row &r = standby_mode
                                ? rows.line(label, label, QStringLiteral("HHHH")).value(code)
                                : rows.line(label, label).value(QStringLiteral("ONLY IN STANDBY (") + code + QLatin1Char(')'));
        r.when(guru);
        if (!codeWritable) r.readOnly();
        makerRow = r.id();
    }

    rows.section(QStringLiteral("Master"), QStringLiteral("Params"), true);

    // Identity: serial number, model and boards (MASTER and up).
    const bool serialWritable = serial.size() == 8;
    ParamRows::Row &serialR = rows.line(QStringLiteral("Serial number"), QStringLiteral("serial_no"), QStringLiteral("NNNN"))
                                  .value(serial.right(4))
                                  .when(master);
    if (!serialWritable) serialR.readOnly();
    const int serialRow = serialR.id();

    struct ModelRow {
        int index;
        int row;
        int gm = -1, neut = -1;
    };
    std::vector<ModelRow> models;
    std::vector<int> identityRows;
    rows.section(QStringLiteral("Model"), QStringLiteral("model"), false).when(master);
    for (const Model &m : kModelRows) {
        const QString name = QString::fromLatin1(m.name);
        ParamRows::Row &r = rows.check(name, name).value(revOk && read.model == m.index ? 1u : 0u).group(0);
        if (!revOk) r.readOnly();
        ModelRow mr{m.index, r.id()};
        if (m.index == 2 || m.index == 6) {  // BW-52, VN-8: a counter and a neutron detector may be fitted
            r.asSection(false);
            const bool mine = revOk && read.model == m.index;
            ParamRows::Row &gm = rows.check(QStringLiteral("Has GM"), QStringLiteral("has_gm"))
                                     .value(mine && read.has(ModelRevision::HasGM) ? 1u : 0u);
            if (!revOk) gm.readOnly();
            mr.gm = gm.id();
            ParamRows::Row &neut = rows.check(QStringLiteral("Has neutrons"), QStringLiteral("has_neut"))
                                       .value(mine && read.has(ModelRevision::HasNeutrons) ? 1u : 0u);
            if (!revOk) neut.readOnly();
            mr.neut = neut.id();
            rows.up();
            identityRows.push_back(mr.gm);
            identityRows.push_back(mr.neut);
        }
        identityRows.push_back(mr.row);
        models.push_back(mr);
    }
    ParamRows::Row &hamaR = rows.check(QStringLiteral("Has Hamamatsu"), QStringLiteral("has_hama"))
                                .value(read.has(ModelRevision::HasHamamatsu) ? 1u : 0u);
    if (!revOk) hamaR.readOnly();
    const int hamaRow = hamaR.id();
    rows.up();
    ParamRows::Row &cpuR = rows.combo(QStringLiteral("CPU revision"), QStringLiteral("cpu_revision"),
                                      ModelRevision::cpuRevisions())
                               .value(int(read.cpu))
                               .when(master);
    ParamRows::Row &pwsR = rows.combo(QStringLiteral("PWS revision"), QStringLiteral("pws_revision"),
                                      ModelRevision::pwsRevisions())
                               .value(int(read.pws))
                               .when(master);
    if (!revOk) {
        cpuR.readOnly();
        pwsR.readOnly();
    }
    const int cpuRow = cpuR.id(), pwsRow = pwsR.id();
    identityRows.insert(identityRows.end(), {hamaRow, cpuRow, pwsRow});

    // The master board's record.
    const QStringList backlight = {tr("Auto"), tr("Off"), tr("On")};
    const QStringList calibModes = {tr("Disabled"), tr("Full"), tr("Partial")};
    const QStringList doseUnits = {QStringLiteral("Gy"), QStringLiteral("Sv"), QStringLiteral("R")};
    const QStringList recordTypes = {tr("None"), tr("Total"), tr("Assay"), tr("Total+Assay")};
    const QStringList batteries = {tr("Non rechargeable"), tr("Rechargeable")};
    const double big = 1e100, fmax = double(FLT_MAX);

    const int setTimeRow = rows.check(QStringLiteral("Set current time"), QStringLiteral("set_current_time")).value(0u).id();
    rows.check(QStringLiteral("Reacquire only cps"), QStringLiteral("reacquire_only_cps")).field(MASTER(reacquire_only_cps));
    rows.spin(QStringLiteral("Audio volume"), QStringLiteral("audio_vol"), 0, 4).field(MASTER(audio_vol));
    rows.spin(QStringLiteral("Def contrast"), QStringLiteral("def_contrast"), 0, 64).field(MASTER(def_contrast));
    rows.spin(QStringLiteral("Def contrast temperature"), QStringLiteral("def_contrast_temp"), 0, 30)
        .field(MASTER(def_contrast_temp));
    rows.spin(QStringLiteral("Contrast"), QStringLiteral("contrast"), -64, 64).field(MASTER(contrast));
    rows.combo(QStringLiteral("Battery type"), QStringLiteral("battery"), batteries).field(MASTER(battery));
    rows.spin(QStringLiteral("Buz threshold"), QStringLiteral("buz_threshold"), 0, 10).field(MASTER(buz_threshold));
    rows.combo(QStringLiteral("Backlight"), QStringLiteral("backlight"), backlight).field(MASTER(backlight));
    rows.spin(QStringLiteral("Audio filter length"), QStringLiteral("audio_filter_len"), 0, 12)
        .field(MASTER(audio_filter_len));
    rows.spin(QStringLiteral("Averaging"), QStringLiteral("averaging"), 1, 10).field(MASTER(averaging));
    rows.spin(QStringLiteral("Assay time"), QStringLiteral("assay_time"), 1, 100000).field(MASTER(assay_time));
    rows.spin(QStringLiteral("Identify time"), QStringLiteral("identify_time"), 1, 100000).field(MASTER(identify_time));
    rows.check(QStringLiteral("User nuclib"), QStringLiteral("user_nuclib")).field(MASTER(user_nuclib));
    rows.check(QStringLiteral("Advanced assay"), QStringLiteral("advanced_assay")).field(MASTER(advanced_assay));
    rows.spin(QStringLiteral("Calib time"), QStringLiteral("calib_time"), 1, 100000).field(MASTER(calib_time));
    rows.spin(QStringLiteral("Calib bg time"), QStringLiteral("calib_bg_time"), 1, 100000).field(MASTER(calib_bg_time));
    rows.combo(QStringLiteral("Calib mode"), QStringLiteral("calib_mode"), calibModes).field(MASTER(calib_mode));
    rows.spin(QStringLiteral("Stabilization timeout"), QStringLiteral("stab_timeout"), 1, 100000).field(MASTER(stab_timeout));
    rows.spin(QStringLiteral("Stabilization expire"), QStringLiteral("stab_expire"), 1, 100000).field(MASTER(stab_expire));
    rows.spin(QStringLiteral("Stabilization period"), QStringLiteral("stab_period"), 1, 100000).field(MASTER(stab_period));
    rows.spin(QStringLiteral("Survey record length"), QStringLiteral("survey_rec_len"), 5, 30).field(MASTER(survey_rec_len));
    rows.spin(QStringLiteral("Survey log length"), QStringLiteral("survey_log_len"), 0, 65535).field(MASTER(survey_log_len));
    rows.spin(QStringLiteral("Assay log length"), QStringLiteral("assay_log_len"), 0, 65535).field(MASTER(assay_log_len));
    rows.spin(QStringLiteral("Identification log length"), QStringLiteral("ident_log_len"), 0, 65535)
        .field(MASTER(ident_log_len));
    rows.spin(QStringLiteral("Spectrum log length"), QStringLiteral("spect_log_len"), 0, 65535).field(MASTER(spect_log_len));
    rows.spin(QStringLiteral("Stabilization spectra log length"), QStringLiteral("stab_spect_log_len"), 0, 65535)
        .field(MASTER(stab_spect_log_len));
    rows.check(QStringLiteral("Total instead dose"), QStringLiteral("tot_inst_dose")).field(MASTER(tot_inst_dose));
    rows.check(QStringLiteral("Show dose"), QStringLiteral("show_dose")).field(MASTER(show_dose));
    rows.spin(QStringLiteral("Dose filter length"), QStringLiteral("dose_filter_len"), 1, 10).field(MASTER(dose_filter_len));
    rows.check(QStringLiteral("Auto save ident"), QStringLiteral("auto_save_ident")).field(MASTER(auto_save_ident));
    rows.check(QStringLiteral("Use extra language"), QStringLiteral("language")).field(MASTER(language));
    rows.dspin(QStringLiteral("Dose calibration"), QStringLiteral("dose_calib"), -1000000, 1000000, 2).field(MASTER(dose_calib));
    rows.dspin(QStringLiteral("Dose etalon"), QStringLiteral("dose_etalon"), 0, 100000000, 2).field(MASTER(dose_etalon));
    rows.combo(QStringLiteral("Dose units"), QStringLiteral("dose_units"), doseUnits).field(MASTER(dose_units));
    rows.dspin(QStringLiteral("GM dose calibration"), QStringLiteral("gm_dose_calib"), 0, 1000000, 2)
        .field(MASTER(gm_dose_calib));
    rows.dspin(QStringLiteral("GM dose etalon"), QStringLiteral("gm_dose_etalon"), 0, 100000000, 2)
        .field(MASTER(gm_dose_etalon));
    rows.dspin(QStringLiteral("GM dead time"), QStringLiteral("gm_dead_time"), 0, 1000000, 6).field(MASTER(gm_dead_time));
    rows.dspin(QStringLiteral("Overload dose rate"), QStringLiteral("overload_dose_rate"), 0, 1e11, 2)
        .field(MASTER(overload_dose_rate));
    rows.dspin(QStringLiteral("Dose rate alert"), QStringLiteral("dose_rate_alert"), 0, 1e11, 2).field(MASTER(dose_rate_alert));
    rows.dspin(QStringLiteral("Total dose alert"), QStringLiteral("total_dose_alert"), 0, 1e11, 2)
        .field(MASTER(total_dose_alert));
    rows.spin(QStringLiteral("NE alarm th"), QStringLiteral("ne_alarm_th"), 0, 65535).field(MASTER(ne_alarm_th));
    rows.spin(QStringLiteral("NE filter length"), QStringLiteral("ne_filter_len"), 1, 9).field(MASTER(ne_filter_len));
    rows.spin(QStringLiteral("Battery capacity"), QStringLiteral("battery_capacity"), 0, 10000).field(MASTER(battery_capacity));
    rows.check(QStringLiteral("BT authorization"), QStringLiteral("bt_auth")).field(MASTER(bt_auth));
    rows.line(QStringLiteral("Error mask"), QStringLiteral("error_mask"), QStringLiteral("HHHHHHHH"))
        .field(MASTER(error_mask), conv::hex(8));
    rows.check(QStringLiteral("Log stab spectra"), QStringLiteral("log_stab_spectra")).field(MASTER(log_stab_spectra));
    rows.check(QStringLiteral("Beep when stab"), QStringLiteral("beep_when_stab")).field(MASTER(beep_when_stab));
    rows.check(QStringLiteral("Always show unknown"), QStringLiteral("always_show_unknown"))
        .field(MASTER(always_show_unknown));
    rows.check(QStringLiteral("Supress stab"), QStringLiteral("supress_stab")).field(MASTER(supress_stab));
    rows.check(QStringLiteral("Use SDcard"), QStringLiteral("use_sdcard")).field(MASTER(use_sdcard));
    rows.spin(QStringLiteral("Stab options"), QStringLiteral("stab_opts"), 0, 255).field(MASTER(stab_opts));
    const int gpsAddr = int(offsetof(BW35Record, m.bt_gps_addr));
    rows.line(QStringLiteral("BT GPS address"), QStringLiteral("bt_gps_addr"), QStringLiteral("HH:HH:HH:HH:HH:HH"))
        .field(Field::text(gpsAddr, 6), address(gpsAddr));
    rows.line(QStringLiteral("BT GPS UUID"), QStringLiteral("bt_gps_uuid"), QStringLiteral("HHHH"))
        .field(MASTER(bt_gps_uuid), conv::hex(4));
    rows.check(QStringLiteral("Internal GPS"), QStringLiteral("have_int_gps")).field(MASTER(have_int_gps));
    rows.spin(QStringLiteral("GPS type"), QStringLiteral("gps_type"), 0, 2).field(MASTER(gps_type));
    const int hfAddr = int(offsetof(BW35Record, m.bt_hf_addr));
    rows.line(QStringLiteral("BT HF address"), QStringLiteral("bt_hf_addr"), QStringLiteral("HH:HH:HH:HH:HH:HH"))
        .field(Field::text(hfAddr, 6), address(hfAddr));
    rows.line(QStringLiteral("BT HF UUID"), QStringLiteral("bt_hf_uuid"), QStringLiteral("HHHH"))
        .field(MASTER(bt_hf_uuid), conv::hex(4));
    rows.spin(QStringLiteral("BT HF type"), QStringLiteral("bt_hf_type"), 0, 3).field(MASTER(bt_hf_type));
    rows.spin(QStringLiteral("Setup iwrap"), QStringLiteral("setup_iwrap"), 0, 1000).field(MASTER(setup_iwrap));
    rows.spin(QStringLiteral("On fly assay window"), QStringLiteral("onfly_assay_window"), 1, 3600)
        .field(MASTER(onfly_assay_window));
    rows.spin(QStringLiteral("On fly assay write period"), QStringLiteral("onfly_assay_write_period"), 1, 3600)
        .field(MASTER(onfly_assay_write_period));
    rows.check(QStringLiteral("Show on fly assay"), QStringLiteral("show_onfly_assay")).field(MASTER(show_onfly_assay));
    rows.combo(QStringLiteral("Record type"), QStringLiteral("record_type"), recordTypes).field(MASTER(record_type));
    rows.spin(QStringLiteral("Scan period"), QStringLiteral("scan_period"), 1, 100).field(MASTER(scan_period));
    rows.check(QStringLiteral("GPS authorization"), QStringLiteral("gps_auth")).field(MASTER(gps_auth));
    rows.line(QStringLiteral("GPS pin"), QStringLiteral("gps_pin"), QStringLiteral("NNNNNNNNNN"))
        .field(MASTER(gps_pin), gpsPin())
        .secret();
    rows.check(QStringLiteral("Mute buz when HF"), QStringLiteral("mute_buz_when_hf")).field(MASTER(mute_buz_when_hf));
    rows.check(QStringLiteral("Record after start"), QStringLiteral("record_after_start")).field(MASTER(record_after_start));
    rows.check(QStringLiteral("Assay cor gain"), QStringLiteral("assay_cor_gain")).field(MASTER(assay_cor_gain));
    rows.spin(QStringLiteral("dpData 0"), QStringLiteral("dpdata0"), 0, 1000).field(MASTER(dpdata0));
    rows.spin(QStringLiteral("dpData 1"), QStringLiteral("dpdata1"), 0, 1000).field(MASTER(dpdata1));
    // Two bits of one word; the word's other bits stay as read.
    rows.check(QStringLiteral("Display area instead amplitude"), QStringLiteral(""))
        .field(MASTER(display_flags).bits(0x1));
    rows.check(QStringLiteral("Display live time instead neutrons"), QStringLiteral(""))
        .field(MASTER(display_flags).bits(0x2));
    rows.spin(QStringLiteral("Dose summ"), QStringLiteral("dose_summ_num"), 0, 1000).field(MASTER(dose_summ_num));
    rows.dspin(QStringLiteral("Dose switch lt"), QStringLiteral("dose_switch_lt"), 1, 2000, 4).field(MASTER(dose_switch_lt));
    rows.check(QStringLiteral("Correct cps"), QStringLiteral("correct_cps")).field(MASTER(correct_cps));

    const auto f32 = [](int base, int step) { return [base, step](int i) { return Field::f32(base + step * i); }; };
    const auto u16 = [](int base) { return [base](int i) { return Field::u16(base + 2 * i); }; };
    const auto s32 = [](int base) { return [base](int i) { return Field::s32(base + 4 * i); }; };
    elements(rows, QStringLiteral("a3"), 3, QStringLiteral("a3[%1]"), f32(236, 4), -100, 100, 6);
    const struct {
        const char *section, *from, *to;
        int at;
    } rois[] = {{"K roi", "K_roi_from", "K_roi_to", 300}, {"U roi", "U_roi_from", "U_roi_to", 304},
                {"Th roi", "Th_roi_from", "Th_roi_to", 308}};
    for (const auto &roi : rois) {
        rows.section(QString::fromLatin1(roi.section), QStringLiteral(""), false);
        rows.spin(QStringLiteral("from"), QString::fromLatin1(roi.from), 0, 4000).field(Field::u16(roi.at));
        rows.spin(QStringLiteral("to"), QString::fromLatin1(roi.to), 0, 4000).field(Field::u16(roi.at + 2));
        rows.up();
    }
    elements(rows, QStringLiteral("rois"), 6, QStringLiteral("rois[%1]"), u16(104), 0, 4000, -1);
    elements(rows, QStringLiteral("tot roi"), 2, QStringLiteral("tot_roi[%1]"), u16(336), 0, 4000, -1);
    elements(rows, QStringLiteral("C"), 15, QStringLiteral("C[%1]"), f32(44, 4), -big, big, 3);
    elements(rows, QStringLiteral("p3"), 3, QStringLiteral("p3[%1]"), s32(128), -1000000, 1000000, -1);
    elements(rows, QStringLiteral("d3"), 3, QStringLiteral("d3[%1]"), s32(140), -1000000, 1000000, -1);
    rows.section(QStringLiteral("q"), QStringLiteral(""), false);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            rows.dspin(QStringLiteral("[%1][%2]").arg(i).arg(j), QStringLiteral("q[%1][%2]").arg(i).arg(j), -big, big, 3)
                .field(Field::f32(152 + 12 * i + 4 * j));
    rows.up();
    elements(rows, QStringLiteral("cor"), 5, QStringLiteral("cor[%1]"), f32(212, 4), -big, big, 3);
    elements(rows, QStringLiteral("lin_params"), 5, QStringLiteral("lin_params[%1]"), f32(388, 4), -big, big, 6);
    rows.section(QStringLiteral("nai_dose_corr"), QStringLiteral(""), false);
    rows.dspin(QStringLiteral("nai_dose_corr_a"), QStringLiteral("nai_dose_corr_a"), -big, big, 8).field(MASTER(nai_dose_corr_a));
    rows.dspin(QStringLiteral("nai_dose_corr_b"), QStringLiteral("nai_dose_corr_b"), -big, big, 8).field(MASTER(nai_dose_corr_b));
    rows.dspin(QStringLiteral("nai_dose_corr_c"), QStringLiteral("nai_dose_corr_c"), -big, big, 8).field(MASTER(nai_dose_corr_c));
    rows.up();
    rows.up();  // "Master"

    // The slave board, only in standby.
    int saveAsDefaultsRow = -1;
    if (!standby_mode) {
        rows.section(QStringLiteral("Slave - ONLY IN STANDBY\nPLEASE TURN OFF THE DEVICE"), QStringLiteral("SlaveParams"), false);
        rows.up();
    } else {
        rows.section(QStringLiteral("Slave"), QStringLiteral("SlaveParams"), true);
        for (int b = 0; b < params::kBlocks; ++b) {
            const P2_param_block &blk = params::block(rec.s, b);
            rows.section(params::blockName(b), params::blockName(b), b == params::Actual);
            rows.spin(QStringLiteral("Flags"), QStringLiteral("Flags"), 0, 255).field(SLAVE(Flags, b));
            rows.spin(QStringLiteral("Oscillator"), QStringLiteral("Oscillator"), 0, 255).field(SLAVE(Oscillator, b));
            rows.section(QStringLiteral("Low level discriminator"), ParamsDialog::DONT_SAVE, true);
            rows.spin(QStringLiteral("Segments"), QStringLiteral("LLDiscr"), 0, 65535).field(SLAVE(LLDiscr, b));
            rows.dspin(QStringLiteral("mV"), QStringLiteral("mv"), 0, fmax, 2)
                .value(double(instruments_detail::LLDSeg2mV::seg2mV(blk.LLDiscr)))
                .readOnly();
            rows.up();
            rows.section(QStringLiteral("Potentiometer high voltage"), ParamsDialog::DONT_SAVE, true);
            rows.spin(QStringLiteral("Segments HV"), QStringLiteral("PotHV"), 0, 65535).field(SLAVE(PotHV, b));
            rows.dspin(QStringLiteral("V"), QStringLiteral("v"), 0, fmax, 2)
                .value(double(instruments_detail::HVSeg2V::seg2V(blk.PotHV)))
                .readOnly();
            rows.up();
            rows.spin(QStringLiteral("Offset ADC0"), QStringLiteral("OffsetADC0"), 0, 65535).field(SLAVE(OffsetADC0, b));
            rows.spin(QStringLiteral("Gain ADC0"), QStringLiteral("GainADC0"), 0, 65535).field(SLAVE(GainADC0, b));
            rows.spin(QStringLiteral("Number of channels"), QStringLiteral("nch"), 0, 65535).field(SLAVE(nch, b));
            rows.dspin(QStringLiteral("Peak position of Cs137"), QStringLiteral("ppCs137"), 0, fmax, 2)
                .field(SLAVE(ppCs137, b), conv::scaled(100));
            rows.dspin(QStringLiteral("FWHM of Cs137"), QStringLiteral("fwhmCs137"), 0, fmax, 2)
                .field(SLAVE(fwhmCs137, b), conv::scaled(100));
            rows.spin(QStringLiteral("Offset ADC1"), QStringLiteral("OffsetADC1"), 0, 65535).field(SLAVE(OffsetADC1, b));
            rows.spin(QStringLiteral("Gain ADC1"), QStringLiteral("GainADC1"), 0, 65535).field(SLAVE(GainADC1, b));
            rows.spin(QStringLiteral("LUT checksum"), QStringLiteral("chsumLUT"), 0, 65535).field(SLAVE(lutChecksum, b));
            rows.spin(QStringLiteral("Calibration offset ADC0"), QStringLiteral("calOffsetADC0"), 0, 65535)
                .field(SLAVE(calOffsetADC0, b));
            rows.spin(QStringLiteral("Calibration gain ADC0"), QStringLiteral("calGainADC0"), 0, 65535)
                .field(SLAVE(calGainADC0, b));
            rows.spin(QStringLiteral("Neutron low level discriminator"), QStringLiteral("NeutronLLdiscr"), 0, 65535)
                .field(SLAVE(neutLLDiscr, b));
            rows.spin(QStringLiteral("Calibration offset ADC1"), QStringLiteral("calOffsetADC1"), 0, 65535)
                .field(SLAVE(calOffsetADC1, b));
            rows.spin(QStringLiteral("Calibration gain ADC1"), QStringLiteral("calGainADC1"), 0, 65535)
                .field(SLAVE(calGainADC1, b));
            // Shown to the maker only; never written.
            rows.line(QStringLiteral("Password"), QStringLiteral("Password"), QStringLiteral("HHHH"))
                .value(QString::fromLatin1(params::blockText(blk).mid(params::kCodeAt)))
                .when(guru);
            if (b == params::Actual)
                saveAsDefaultsRow = rows.check(QStringLiteral("Save as defaults"), ParamsDialog::DONT_SAVE).value(0u).id();
            rows.up();
        }
        rows.up();
    }

    rows.build(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    rows.writeBack();

    // Model revision: only after a good first read and an edited identity row.
    bool revisionWritten = false;
    bool identityEdited = false;
    for (int id : identityRows) identityEdited = identityEdited || rows.changed(id);
    if (master && revOk && identityEdited) {
        ModelRevision next = read;
        const ModelRow *ticked = nullptr;
        bool modelEdited = false;
        for (const ModelRow &m : models) {
            if (rows.value(m.row).toUInt()) ticked = &m;
            modelEdited = modelEdited || rows.changed(m.row);
        }
        if (ticked && modelEdited) next.model = uint8_t(ticked->index);
        // The counter and neutron bits belong to the rows of the model that has them.
        if (ticked && ticked->gm >= 0) {
            next.set(ModelRevision::HasGM, rows.value(ticked->gm).toUInt() != 0);
            next.set(ModelRevision::HasNeutrons, rows.value(ticked->neut).toUInt() != 0);
        }
        if (rows.changed(hamaRow)) next.set(ModelRevision::HasHamamatsu, rows.value(hamaRow).toUInt() != 0);
        if (rows.changed(cpuRow)) next.cpu = uint8_t(rows.value(cpuRow).toInt());
        if (rows.changed(pwsRow)) next.pws = uint8_t(rows.value(pwsRow).toInt());
        P3Protocol::Revision now;
        const bool nowOk = p3->getModelRev(now);
        if ((!nowOk || now.value != next.encode()) && confirmErase(QStringLiteral("MODEL"))) {
            P3Protocol::Revision w;
            w.value = next.encode();
            revisionWritten = p3->setModelRev(w);
            say(QStringLiteral("Model revision set: ") + okFailed(revisionWritten));
        }
    }

    // The maker's code in both slave texts.
    if (guru && codeWritable && rows.changed(makerRow)) params::setMakerCode(rec.s, rows.value(makerRow).toString());

    // Master serial number: the last four characters of an 8-character serial.
    if (master && serialWritable) {
        const QString entered = rows.value(serialRow).toString();
        if (entered.size() != 4) {
            say(QStringLiteral("Invalid Master serial number!\n"));
        } else if (entered != serial.right(4)) {
            const QString next = serial.left(4) + entered;
            if (!revisionWritten && next != p3->getSerial() && confirmErase(QStringLiteral("SERIAL")))
                say(QStringLiteral("Master serial number set: ") + okFailed(p3->setSerial(next)));
        }
    }

    say(QStringLiteral("Parameters set: ") + okFailed(p4->setParams(rec.m)));

    if (standby_mode) {
        const bool copy = saveAsDefaultsRow >= 0 && rows.value(saveAsDefaultsRow).toUInt() != 0;
        if (copy) rec.s.defaults = rec.s.actual;
        say(QStringLiteral("Slave parameters ") + (copy ? QStringLiteral("actual -> defaults ") : QString()) +
            QStringLiteral("set: ") + okFailed(p2->setParams(rec.s)));
    }

    if (rows.value(setTimeRow).toUInt())
        say(QStringLiteral("Time: ") + okFailed(p3->setTime(QDateTime::currentDateTime())));
    return true;
}
