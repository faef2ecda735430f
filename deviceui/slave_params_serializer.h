#ifndef ORVANE_DEVICEUI_SLAVE_PARAMS_SERIALIZER_H
#define ORVANE_DEVICEUI_SLAVE_PARAMS_SERIALIZER_H

#include "deviceui/params_serializer.h"

class QIODevice;

// A short readable report of the slave board's default settings, one labelled
// line per setting; saved only.
class SlaveParamsSerializer : public deviceui_detail::MapParamsSerializer {
public:
    SlaveParamsSerializer() = default;
    explicit SlaveParamsSerializer(const QString &fileName);

    static std::shared_ptr<ParamsSerializer> createSerializer(const QString &fileName);

    // Plain "key = value" lines, no rules.
    void read(QIODevice &device);
    void write(QIODevice &device) const;
    bool saveAll(const QString &fileName) override;
};

#endif
