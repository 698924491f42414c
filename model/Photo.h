#pragma once

#include "model/DataBase.h"

#include <QVariant>

// An avatar picture in memory. The picture is a QImage held in a QVariant,
// so the data model needs no GUI library; copies share the pixel data as
// QImage assignment does. Read it with qvariant_cast<QImage>(image).
class CPhoto : public CDataBase {
public:
    CPhoto();
    CPhoto(const CPhoto& other);
    CPhoto& operator=(const CPhoto& other);
    ~CPhoto() override;

    void copy(const CBasicData& other) override;

    QVariant image;     // a QImage, or null
    std::wstring path;  // the local file of the picture
};
