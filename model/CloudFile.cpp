/*
 * Sets up and copies a shared-file record through one copy method. Only the path text is copied,
 * not the file it names, so two records can point at the same local file.
 */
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
    const CCloudFile* o = copySource<CCloudFile>(other);
    if (!o)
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
