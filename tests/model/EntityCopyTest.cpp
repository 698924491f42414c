// Clone, copy, reset and free of every entity kind and attachment kind. Run
// under AddressSanitizer, these also prove that no copy shares a sub-object
// with its source and that nothing is freed twice or leaked.

#include "model/Entities.h"
#include "model/LoginSettings.h"
#include "model/ServerInfo.h"
#include "tests/model/EntityDump.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QObject>

#include <memory>

namespace {

CUser* filledUser(const std::wstring& id)
{
    auto* user = new CUser();
    user->id = id;
    user->name = L"用户" + id;
    user->extra = L"x";
    user->taken = 1;
    user->headImg = L"h";
    user->headImg2 = L"h2";
    user->mobile = L"m";
    user->telephone = L"t";
    user->email = L"e";
    user->signature = L"s";
    user->md5 = L"md5";
    user->sex = 2;
    user->isTop = 1;
    user->topTime = 77;
    user->qq = L"qq";
    user->weiXin = L"wx";
    user->idNumber = L"idn";
    user->talk1 = 0;
    user->right1 = 0;
    user->open1 = 0;
    user->group1 = 0;
    user->room = L"r";
    auto* entrance = new CEntrance();
    entrance->id = L"c1";
    entrance->name = L"corp";
    entrance->subUnitId = L"s1";
    entrance->subUnitName = L"sub";
    user->entrances.push_back(entrance);
    for (int i = 0; i < 2; ++i) {
        auto* position = new CPosition();
        position->id = L"p" + std::to_wstring(i);
        position->name = L"post";
        position->corpId = L"c1";
        position->corpName = L"corp";
        position->departmentId = L"d1";
        position->departmentName = L"dep";
        position->pathName = L"a/b";
        user->positions.push_back(position);
    }
    return user;
}

CDepartment* filledDepartment()
{
    auto* root = new CDepartment();
    root->id = L"d1";
    root->name = L"root";
    root->parentId = L"";
    root->md5 = L"m";
    root->corpId = L"c1";
    root->userCount = 3;
    root->sort = 1;
    root->isShowOnlineState = 0;
    auto* child = new CDepartment();
    child->id = L"d2";
    auto* grandChild = new CDepartment();
    grandChild->id = L"d3";
    grandChild->users.push_back(filledUser(L"u3"));
    child->children.push_back(grandChild);
    child->users.push_back(filledUser(L"u2"));
    root->children.push_back(child);
    root->users.push_back(filledUser(L"u1"));
    return root;
}

CGroupMember* member(const std::wstring& id, int role)
{
    auto* m = new CGroupMember();
    m->id = id;
    m->name = L"n" + id;
    m->role = role;
    return m;
}

CGroup* filledGroup()
{
    auto* group = new CGroup();
    group->id = L"g1";
    group->name = L"组";
    group->ownerId = L"u1";
    group->intro = L"i";
    group->disturb = 0;
    group->top = 1;
    group->topTime = 5;
    group->showName = 1;
    group->joinTime = 6;
    group->createTime = 7;
    group->system = 1;
    group->fixed = 1;
    group->count = 2;
    group->md5 = L"m";
    group->headMd5 = L"hm";
    group->memberMd5 = L"mm";
    group->sort = 3;
    group->heads.push_back(member(L"u1", 1));
    group->members.push_back(member(L"u1", 1));
    group->members.push_back(member(L"u2", 0));
    return group;
}

CMsgAttachBase* filledAttach(int kind)
{
    CMsgAttachBase* attach = newAttach(kind);
    attach->kind = kind;  // kinds without a class keep their number
    attach->attachId = L"a" + std::to_wstring(kind);
    attach->text = L"t";
    attach->md5 = L"m";
    attach->length = 12.5;
    attach->attachExt = L"png";
    attach->attachPath = L"/p";
    attach->keep = 0;
    if (auto* o = dynamic_cast<CMsgImg*>(attach)) {
        o->thumbw = 1;
        o->thumbh = 2;
    }
    if (auto* o = dynamic_cast<CMsgAudio*>(attach))
        o->voicelength = 3;
    if (auto* o = dynamic_cast<CMsgPosition*>(attach)) {
        o->lo = L"1.5";
        o->la = L"2.5";
    }
    if (auto* o = dynamic_cast<CMsgFile*>(attach)) {
        o->isOnline = 1;
        o->isGroupFile = 1;
    }
    if (auto* o = dynamic_cast<CMsgRichTextLink*>(attach)) {
        for (int i = 0; i < 2; ++i) {
            auto* item = new RichLinkItem();
            item->title = L"title" + std::to_wstring(i);
            item->desc = L"d";
            item->type = i;
            item->url = L"https://x";
            item->pubtime = 9;
            item->thumburl = L"https://t";
            item->width = 10;
            item->height = 11;
            o->items.push_back(item);
        }
    }
    if (auto* o = dynamic_cast<CMsgVideo*>(attach)) {
        o->videolength = 4;
        o->width = 5;
        o->height = 6;
    }
    if (auto* o = dynamic_cast<CMsgTurnback*>(attach)) {
        o->recallId = L"r";
        o->recallText = L"rt";
    }
    if (auto* o = dynamic_cast<CMsgVideoAudioTalk*>(attach)) {
        o->meetingId = L"meet";
        o->callFlag = 0;
        o->action = 2;
    }
    if (auto* o = dynamic_cast<CMsgRemoteControl*>(attach)) {
        o->action = 3;
        o->nnsid = L"sid";
        o->nnspw = L"pw";
    }
    return attach;
}

CMessage* filledMessage(int attachKind)
{
    auto* message = new CMessage();
    message->id = L"m1";
    message->name = L"n";
    message->sourceId = L"u1";
    message->sourceName = L"s";
    message->targetId = L"u2";
    message->targetName = L"t";
    message->time = 1700000000000;
    message->des = 1;
    message->status = 2;
    message->belong = 1;
    message->isContinuity = 1;
    message->isLocal = 1;
    message->callback = 1;
    message->attachment = filledAttach(attachKind);
    return message;
}

// One fully filled entity of every kind that has a class.
CDataBase* filledEntity(int kind)
{
    switch (kind) {
    case KindUser: return filledUser(L"u1");
    case KindGroup: return filledGroup();
    case KindEntrance: {
        auto* e = new CEntrance();
        e->id = L"c";
        e->name = L"n";
        e->subUnitId = L"s";
        e->subUnitName = L"sn";
        return e;
    }
    case KindPosition: {
        auto* p = new CPosition();
        p->id = L"p";
        p->name = L"n";
        p->corpId = L"c";
        p->corpName = L"cn";
        p->departmentId = L"d";
        p->departmentName = L"dn";
        p->pathName = L"pn";
        return p;
    }
    case KindDepartment: return filledDepartment();
    case KindDataList: {
        auto* list = new CDataList();
        std::unique_ptr<CUser> a(filledUser(L"a")), b(filledUser(L"b")), c(filledUser(L"c"));
        list->add(a.get());
        list->add(b.get());
        list->add(c.get());
        return list;
    }
    case KindGroupMember: return member(L"u9", 1);
    case KindMessage: return filledMessage(MsgRichLink);
    case KindSession: {
        auto* s = new CSession();
        s->id = L"s";
        s->name = L"n";
        s->belong = 1;
        s->unread = 4;
        s->disturb = 0;
        s->top = 1;
        s->desc = L"d";
        s->time = 99;
        return s;
    }
    case KindHello: {
        auto* h = new CHello();
        h->id = L"u";
        h->targetId = L"u";
        h->mesSvrId = L"srv";
        h->fromType = 1;
        h->sourceType = 2;
        h->status = 1;
        h->time = 5;
        h->message = L"hi";
        h->des = 0;
        h->read = 1;
        return h;
    }
    case KindState: {
        auto* s = new CState();
        s->id = L"u";
        s->paths = {L"a,b", L"c"};
        s->status = 0;
        s->time = 100;
        return s;
    }
    case KindPhoto: {
        auto* p = new CPhoto();
        p->id = L"u";
        p->image = QVariant(QStringLiteral("stand-in for a picture"));
        p->path = L"/photo/u.png";
        return p;
    }
    case KindCloudFile: {
        auto* f = new CCloudFile();
        f->id = L"f";
        f->md5 = L"m";
        f->fileType = L"t";
        f->ownerId = L"o";
        f->ownerName = L"on";
        f->description = L"d";
        f->length = 5000000000;
        f->createTime = 6;
        f->path = L"/p";
        return f;
    }
    case KindQuickReply: {
        auto* r = new CQuickReply();
        r->md5 = L"m";
        r->values = QStringList{QStringLiteral("好的"), QStringLiteral("稍等")};
        return r;
    }
    case KindCloudData: {
        auto* d = new CCloudData();
        d->id = L"cd";
        d->extra = L"hint";
        d->type = 1;
        d->path = L"/x";
        d->creator = L"c";
        d->creatorId = L"ci";
        d->createTime = 7;
        return d;
    }
    case KindApp: {
        auto* a = new CApp();
        a->id = L"app";
        a->appType = L"t";
        a->desc = L"d";
        a->url = L"u";
        a->configUrl = L"cu";
        a->iconUrl = L"iu";
        a->iconMd5 = L"im";
        a->iconSize = 8;
        a->iconId = L"ii";
        a->status = 2;
        a->isVisible = 1;
        a->iconExt = L"png";
        a->md5 = L"m";
        a->defaultBrowser = 1;
        a->unreadUrl = L"uu";
        a->unreadCount = 3;
        a->cleanUnreadUrl = L"cuu";
        return a;
    }
    case KindFileInfo: {
        auto* f = new CFileInfo();
        f->id = L"t";
        f->attachId = L"a";
        f->sourceId = L"s";
        f->sourceName = L"sn";
        f->targetId = L"t";
        f->size = 9;
        f->time = 10;
        f->action = 3;
        f->belong = 1;
        f->localPath = L"/l";
        f->des = 1;
        f->tag = 4;
        f->waiting = 0;
        return f;
    }
    case KindCircleMessage: {
        auto* c = new CCircleMessage();
        c->update = 1;
        c->news = 2;
        c->message = 3;
        return c;
    }
    case KindCloudShareRole: {
        auto* r = new CCloudShareRole();
        r->creator = L"c";
        r->manager = 1;
        r->member = 2;
        r->observer = 3;
        for (int i = 0; i < 2; ++i) {
            auto* m = new CShareMember();
            m->id = L"m" + std::to_wstring(i);
            m->name = L"n";
            m->identityType = 1 + i;
            m->entryId = L"e";
            m->departmentPath = L"a\\b";
            r->members.push_back(m);
        }
        return r;
    }
    default: return nullptr;
    }
}

QString dumpText(const CDataBase& entity)
{
    return QString::fromUtf8(QJsonDocument(dumpEntity(entity)).toJson(QJsonDocument::Compact));
}

const int kClassKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19};

}  // namespace

class EveryKind : public ::testing::TestWithParam<int> {};

TEST_P(EveryKind, CloneIsEqualIndependentAndFreedByKind)
{
    CDataBase* source = filledEntity(GetParam());
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->kind, GetParam());
    const QString before = dumpText(*source);

    CDataBase* clone = cloneData(source);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, source);
    EXPECT_EQ(clone->kind, GetParam());
    if (GetParam() == KindDataList) {
        // A cloned list has the source's kind and items, not its own fields.
        auto* list = static_cast<CDataList*>(clone);
        EXPECT_EQ(list->items.size(), 3u);
        EXPECT_TRUE(list->id.empty());
    } else {
        EXPECT_EQ(dumpText(*clone), before);
    }

    // Freeing the source must leave the clone whole (ASan would report use of
    // a shared sub-object freed with the source).
    const QString cloneBefore = dumpText(*clone);
    deleteData(source);
    EXPECT_EQ(dumpText(*clone), cloneBefore);
    deleteData(clone);
}

TEST_P(EveryKind, CopyIntoFilledEntityReplacesEverything)
{
    std::unique_ptr<CDataBase> source(filledEntity(GetParam()));
    std::unique_ptr<CDataBase> target(filledEntity(GetParam()));
    target->id = L"other";
    source->copy(*source);  // copying onto itself changes nothing
    target->copy(*source);
    if (GetParam() == KindDataList)
        EXPECT_EQ(target->id, source->id);  // a data list copies its base fields only
    else
        EXPECT_EQ(dumpText(*target), dumpText(*source));
    // Freed through the base class: the destructor is virtual.
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(kClassKinds));

TEST(EntityBase, KindsWithoutClassAreNeitherClonedNorFreed)
{
    for (int kind : {17, 20, 21, -1}) {
        CDataBase entity;
        entity.kind = kind;
        EXPECT_EQ(cloneData(&entity), nullptr) << kind;
        deleteData(&entity);  // a stack object: freeing it would crash
    }
    EXPECT_EQ(cloneData(nullptr), nullptr);
    deleteData(nullptr);
}

TEST(EntityBase, ResetEmptiesIdAndNameKeepsExtraAndTaken)
{
    CPosition position;
    position.id = L"p";
    position.name = L"n";
    position.extra = L"e";
    position.taken = 1;
    position.reset();
    EXPECT_EQ(position.kind, KindUnset);
    EXPECT_TRUE(position.id.empty());
    EXPECT_TRUE(position.name.empty());
    EXPECT_EQ(position.extra, L"e");
    EXPECT_EQ(position.taken, 1);
}

TEST(EntityBase, CopyAcrossClassesKeepsClassAndKindInStep)
{
    // A caller that copies a group into a user must not turn the user into
    // something deleteData would free as a group.
    std::unique_ptr<CUser> user(filledUser(L"u1"));
    CGroup group;
    group.id = L"g1";
    user->copy(group);
    EXPECT_EQ(user->kind, KindUser);
    EXPECT_EQ(user->id, L"g1");
    EXPECT_EQ(user->positions.size(), 2u);
}

TEST(OrganisationEntities, UserCopyFreesOldPositionsAndCopiesDeeply)
{
    std::unique_ptr<CUser> source(filledUser(L"u1"));
    CUser target;
    for (int i = 0; i < 3; ++i)
        target.positions.push_back(new CPosition());
    target.copy(*source);
    ASSERT_EQ(target.positions.size(), 2u);
    ASSERT_EQ(target.entrances.size(), 1u);
    EXPECT_NE(target.positions.front(), source->positions.front());
    source.reset();
    EXPECT_EQ(target.positions.front()->corpName, L"corp");
    EXPECT_EQ(target.entrances.front()->subUnitName, L"sub");
}

TEST(OrganisationEntities, DepartmentResetRestoresSortAndFreesSubtree)
{
    std::unique_ptr<CDepartment> department(filledDepartment());
    CDepartment copy(*department);
    ASSERT_EQ(copy.children.size(), 1u);
    ASSERT_EQ(copy.children.front()->children.size(), 1u);
    EXPECT_NE(copy.children.front(), department->children.front());
    EXPECT_EQ(copy.children.front()->children.front()->users.front()->id, L"u3");

    department->reset();
    EXPECT_EQ(department->sort, 9999);
    EXPECT_EQ(department->userCount, 0);
    EXPECT_TRUE(department->children.empty());
    EXPECT_TRUE(department->users.empty());
    EXPECT_EQ(department->kind, KindUnset);
}

TEST(OrganisationEntities, VirtualDepartmentRule)
{
    EXPECT_FALSE(CDepartment::showsOnlineState(L"v-oa123"));
    EXPECT_TRUE(CDepartment::showsOnlineState(L"v-oa.1"));
    EXPECT_TRUE(CDepartment::showsOnlineState(L"d-1"));
    EXPECT_TRUE(CDepartment::showsOnlineState(L"x-v-oa"));
}

TEST(Groups, ResetFreesMembersAndKeepsTheRest)
{
    std::unique_ptr<CGroup> group(filledGroup());
    CGroup copy(*group);
    EXPECT_EQ(copy.ownerId, L"u1");
    EXPECT_EQ(copy.sort, 3);
    ASSERT_EQ(copy.members.size(), 2u);
    EXPECT_NE(copy.members.front(), group->members.front());

    group->reset();
    EXPECT_TRUE(group->heads.empty());
    EXPECT_TRUE(group->members.empty());
    EXPECT_EQ(group->id, L"g1");
    EXPECT_EQ(group->name, L"组");
    EXPECT_EQ(group->kind, KindGroup);
}

TEST(SmallerRecords, ShareRoleCopyIsDeep)
{
    std::unique_ptr<CDataBase> role(filledEntity(KindCloudShareRole));
    CCloudShareRole copy;
    copy.copy(*role);
    ASSERT_EQ(copy.members.size(), 2u);
    auto* source = static_cast<CCloudShareRole*>(role.get());
    EXPECT_NE(copy.members.front(), source->members.front());
    role.reset();
    EXPECT_EQ(copy.members.back()->identityType, 2);
    EXPECT_EQ(copy.creator, L"c");
    EXPECT_EQ(copy.observer, 3);
    EXPECT_EQ(copy.members.front()->kind, KindUnset);
}

TEST(SmallerRecords, Defaults)
{
    CServerInfo server;
    EXPECT_EQ(server.count, 9000000);
    EXPECT_EQ(server.sslSocketPort + server.socketPort + server.websocketPort + server.httpPort
                  + server.httpsPort + server.filePort + server.streamPort,
              0);
    CLoginSettings settings;
    EXPECT_EQ(settings.maxLength, 1073741824);
    EXPECT_EQ(settings.cifsServer.count, 9000000);
    CHello hello;
    EXPECT_EQ(hello.des, 1);
    CFileInfo info;
    EXPECT_EQ(info.waiting, 1);
    CMsgVideoAudioTalk talk;
    EXPECT_EQ(talk.callFlag, 1);
    CMessage message;
    EXPECT_EQ(message.belong, SessionUnset);
    CSession session;
    EXPECT_EQ(session.disturb, 1);
}

TEST(SmallerRecords, TransferActionWords)
{
    EXPECT_EQ(transferActionFromName(QStringLiteral("NOTP2P")), TransferNotP2P);
    EXPECT_EQ(transferActionFromName(QStringLiteral("Cancel")), TransferCancel);
    EXPECT_EQ(transferActionFromName(QStringLiteral("refuse")), TransferUnknown);
    EXPECT_EQ(transferActionFromName(QString()), TransferUnknown);
    EXPECT_EQ(transferActionName(4), L"notP2P");
    EXPECT_EQ(transferActionName(5), L"");
    EXPECT_EQ(transferActionName(-1), L"");
}

TEST(SmallerRecords, FileInfoSessionId)
{
    CFileInfo info;
    info.sourceId = L"peer";
    info.targetId = L"me";
    info.des = 1;
    info.belong = SessionUser;
    EXPECT_EQ(info.sessionId(), L"peer");
    info.belong = SessionGroup;
    info.targetId = L"g1";
    EXPECT_EQ(info.sessionId(), L"g1");
    info.des = 0;
    info.belong = SessionUser;
    info.targetId = L"peer2";
    EXPECT_EQ(info.sessionId(), L"peer2");
}

TEST(SmallerRecords, TransferRecordNeverDanglesOnItsOnlineFile)
{
    auto* onlineFile = new QObject();
    CFileInfo record;
    record.onlineFile = onlineFile;
    CDataBase* clone = cloneData(&record);
    auto* copied = static_cast<CFileInfo*>(clone);
    EXPECT_EQ(copied->onlineFileAs<QObject>(), onlineFile);
    delete onlineFile;
    // The copy crossed to another owner; it must see the transfer gone.
    EXPECT_EQ(copied->onlineFileAs<QObject>(), nullptr);
    EXPECT_TRUE(record.onlineFile.isNull());
    deleteData(clone);
}

class EveryAttachKind : public ::testing::TestWithParam<int> {};

TEST_P(EveryAttachKind, CloneCopiesDeeplyAndFrees)
{
    const int kind = GetParam();
    std::unique_ptr<CMessage> source(filledMessage(kind));
    const QJsonObject attachBefore = dumpAttach(*source->attachment);

    CDataBase* clone = cloneData(source.get());
    auto* message = static_cast<CMessage*>(clone);
    ASSERT_NE(message->attachment, nullptr);
    EXPECT_NE(message->attachment, source->attachment);
    EXPECT_EQ(message->attachment->kind, kind);
    const bool hasClass = kind != 0 && kind != 11 && kind != 12 && kind != 13 && kind != 15;
    if (hasClass)
        EXPECT_EQ(dumpAttach(*message->attachment), attachBefore);
    else
        EXPECT_EQ(typeid(*message->attachment), typeid(CMsgAttachBase));
    EXPECT_EQ(message->attachment->attachId, source->attachment->attachId);
    EXPECT_EQ(message->attachment->text, L"t");
    EXPECT_EQ(message->attachment->keep, 0);

    source.reset();
    EXPECT_EQ(message->attachment->attachId, L"a" + std::to_wstring(kind));

    message->reset();
    EXPECT_EQ(message->attachment, nullptr);
    deleteData(clone);  // nothing freed twice after reset
}

INSTANTIATE_TEST_SUITE_P(AttachKinds, EveryAttachKind,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 99));

TEST(Attachments, CloneOfNullIsNull)
{
    EXPECT_EQ(cloneAttach(nullptr), nullptr);
    deleteAttach(nullptr);
}

TEST(Attachments, RichLinkCopyFreesItsOwnItemsFirst)
{
    std::unique_ptr<CMsgAttachBase> source(filledAttach(MsgRichLink));
    CMsgRichTextLink target;
    target.items.push_back(new RichLinkItem());
    target.copy(*source);
    ASSERT_EQ(target.items.size(), 2u);
    EXPECT_EQ(target.items.front()->title, L"title0");
}
