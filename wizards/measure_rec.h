#ifndef ORVANE_WIZARDS_MEASURE_REC_H
#define ORVANE_WIZARDS_MEASURE_REC_H

#include <QString>

#include <cstdint>

// One reference measurement of a calibration wizard: a row of an etalon or pad
// table. The tables are constants built at start (calib_list in lin_wizard.h,
// pad_calib_list in pad_calib_wizard.h). The measuring pages count one received
// live spectrum as one second of a duration.
struct MeasureRec {
    QString name;                    // shown in the column "Measure type"
    QString fileName;                // stem of the default spectrum file name
    int32_t type;                    // etalon type, or pad index 0 to 3
    unsigned long long duration;     // seconds
    unsigned long long testDuration; // seconds, for a page in test mode
    bool mandatory;                  // outside test mode a page needs every mandatory row
};

#endif
