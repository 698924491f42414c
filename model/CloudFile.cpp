#include "model/CloudFile.h"

CCloudFile::CCloudFile()
{
    kind = KindCloudFile;
}

CCloudFile::CCloudFile(const CCloudFile& other) : CDataBase()
{
    kind = KindCloudFile;
    copy(other);
}

CCloudFile& CCloudFile::operator=(const CCloudFile& other)
{
    copy(other);
    return *this;
}

CCloudFile::~CCloudFile() = default;

void CCloudFile::copy(const CBasicData& other)
{
    const auto* o = dynamic_cast<const CCloudFile*>(&other);
    if (!o) {
        CBasicData::copy(other);
        return;
    }
    if (o == this)
        return;
    CDataBase::copy(other);
    md5 = o->md5;
    fileType = o->fileType;
    ownerId = o->ownerId;
    ownerName = o->ownerName;
    description = o->description;
    length = o->length;
    createTime = o->createTime;
    path = o->path;
}
