#include "device/p4_protocol.h"

#include <algorithm>
#include <cstring>

namespace {

const int kWait = 1;

struct Model {
    int index;
    const char *name;
    unsigned features;
};

const Model kModels[] = {
    {0, "BW-30", 0x00},  {1, "BW-35", 0x9B}, {2, "BW-52", 0x9E}, {3, "BW-53", 0xBB},
    {4, "BW-31", 0x0A},  {6, "VN-8", 0x9E},  {7, "VN-24", 0xCA}, {8, "VN-5", 0x00},
    {9, "VN-6", 0x0A},   {10, "HZ-5", 0x9B}, {11, "HZ-6", 0x9B}, {16, "VN-7", 0x00},
};

const Model *model(int index)
{
    for (const Model &m : kModels)
        if (m.index == index) return &m;
    return nullptr;
}

template <class T>
bool take(int r, const T &got, T &out)
{
    if (r != 0) return false;
    out = got;
    return true;
}

} // namespace

P4Protocol::P4Protocol() = default;
P4Protocol::~P4Protocol() = default;

QString P4Protocol::getModelName(int index)
{
    const Model *m = model(index);
    return m ? QString::fromLatin1(m->name) : QString();
}

bool P4Protocol::modelHasFeature(int index, ModelFeats features)
{
    if (features == 0) return true;
    const Model *m = model(index);
    return m && (m->features & features) == features;
}

bool P4Protocol::getParams(P4_params &params) const
{
    P4_params p;
    return take(P4_Get_Params(connId(), &p, kWait), p, params);
}

bool P4Protocol::setParams(const P4_params &params) const { return P4_Set_Params(connId(), &params, kWait) == 0; }

bool P4Protocol::getStatus(P4_status &status) const
{
    P4_status s;
    return take(P4_Get_Status(connId(), &s, kWait), s, status);
}

bool P4Protocol::getStabLogNumEntries(int &count, int &position) const
{
    return P4_Get_Stab_Log_Num_Entries(connId(), &count, &position, kWait) == 0;
}

bool P4Protocol::getStabLogEntry(int index, int position, int part, P4_stab_log_entry &entry) const
{
    P4_stab_log_entry e;
    return take(P4_Get_Stab_Log_Entry(connId(), index, position, part, &e, kWait), e, entry);
}

bool P4Protocol::getAssayLogNumEntries(int &count, int &position) const
{
    return P4_Get_Assay_Log_Num_Entries(connId(), &count, &position, kWait) == 0;
}

bool P4Protocol::getAssayLogEntry(int index, int position, int part, P4_assay_log_entry &entry) const
{
    P4_assay_log_entry e;
    return take(P4_Get_Assay_Log_Entry(connId(), index, position, part, &e, kWait), e, entry);
}

bool P4Protocol::clearLogs(int mask, int *result) const
{
    const int r = P4_Clear_Logs(connId(), mask, kWait);
    if (result) *result = r;
    return r == 0;
}

bool P4Protocol::getSurveyLogNumEntries(int &count, int &position) const
{
    return P4_Get_Survey_Log_Num_Entries(connId(), &count, &position, kWait) == 0;
}

bool P4Protocol::getSurveyLogEntry(int index, int position, P4_survey_log_entry &entry) const
{
    P4_survey_log_entry e;
    if (P4_Get_Survey_Log_Entry(connId(), index, position, &e, kWait) != 0) return false;
    e.num_samples = uint8_t(std::min<int>(e.num_samples, P4_SURVEY_SAMPLES_MAX));
    entry = e;
    return true;
}

bool P4Protocol::getSpectLogNumEntries(int selector, int &count, int &position) const
{
    return P4_Get_Spect_Log_Num_Entries(connId(), selector, &count, &position, kWait) == 0;
}

bool P4Protocol::getSpectLogEntry(int index, int position, int part, P4_spect_log_entry &entry) const
{
    P4_spect_log_entry e;
    return take(P4_Get_Spect_Log_Entry(connId(), index, position, part, &e, kWait), e, entry);
}

bool P4Protocol::getLogList(P4_log_list &list) const
{
    P4_log_list l;
    return take(P4_Get_Log_List(connId(), &l, kWait), l, list);
}

bool P4Protocol::setLogList(const P4_log_list &list) const { return P4_Set_Log_List(connId(), &list, kWait) == 0; }

bool P4Protocol::getGPSCoords(PXX_gps_coords &coords, int *altitude) const
{
    P4_gps_position p;
    if (P4_Get_GPS_Coords(connId(), &p, kWait) != 0) return false;
    coords = p.coords;
    if (altitude) *altitude = p.altitude;
    return true;
}

bool P4Protocol::getIdentLogNumEntries(int &count, int &position) const
{
    return P4_Get_Ident_Log_Num_Entries(connId(), &count, &position, kWait) == 0;
}

bool P4Protocol::getIdentLogEntry(int index, int position, int part, P4_ident_log_entry *ident,
                                  P4_spect_log_entry *spect) const
{
    if (part == 0) {
        if (!ident) return false;
        P4_ident_log_entry e;
        if (P4_Get_Ident_Log_Entry(connId(), index, position, part, &e, nullptr, kWait) != 0) return false;
        e.num_peaks = std::max(0, std::min<int>(e.num_peaks, P4_IDENT_PEAKS_MAX));
        e.num_nuclides = std::max(0, std::min<int>(e.num_nuclides, P4_IDENT_NUCLIDES_MAX));
        *ident = e;
        return true;
    }
    if (!spect) return false;
    P4_spect_log_entry s;
    return take(P4_Get_Ident_Log_Entry(connId(), index, position, part, nullptr, &s, kWait), s, *spect);
}

bool P4Protocol::sendEvent(EventType event) const { return P4_Send_Event(connId(), int(event), kWait) == 0; }
bool P4Protocol::offPMT(bool off) const { return P4_PMT_Off(connId(), off ? 1 : 0, kWait) == 0; }

bool P4Protocol::getScreen(Screen &screen) const
{
    Screen s;
    return take(P4_Get_Screen(connId(), s.data, kWait), s, screen);
}

bool P4Protocol::clearNucLib() const { return P4_Clear_Nuc_Lib(connId(), kWait) == 0; }

bool P4Protocol::writeNucLib(unsigned short offset, unsigned short length, const unsigned char *data) const
{
    return P4_Write_Nuc_Lib(connId(), offset, length, data, kWait) == 0;
}

bool P4Protocol::readNucLib(unsigned short offset, unsigned short length, unsigned char *buffer, int size) const
{
    if (!buffer || size <= 0) return false;
    return P4_Read_Nuc_Lib(connId(), offset, length, buffer, size, nullptr, kWait) == 0;
}

bool P4Protocol::testNucLib() const { return P4_Test_Nuc_Lib(connId(), kWait) == 0; }

bool P4Protocol::getAirSpectLogNumEntries(int &count, int &position) const
{
    return P4_Get_AirSpect_Log_Num_Entries(connId(), &count, &position, kWait) == 0;
}

bool P4Protocol::getAirSpectLogEntry(int index, int position, P4_airspect_log_entry &entry) const
{
    P4_airspect_log_entry e;
    return take(P4_Get_AirSpect_Log_Entry(connId(), index, position, &e, kWait), e, entry);
}

bool P4Protocol::memoryUsage(int &used, unsigned char *buffer, int size) const
{
    if (!buffer || size < 0) return false;
    int u = 0;
    if (P4_Memory_Usage(connId(), &u, buffer, size, kWait) != 0) return false;
    used = u;
    return true;
}
