#pragma once

#include <QJsonObject>

class CApp;
class CCloudData;
class CCloudFile;
class CCloudShareRole;
class CDepartment;
class CEntrance;
class CFileInfo;
class CGroup;
class CGroupMember;
class CHello;
class CMessage;
class CPosition;
class CSession;
class CState;
class CUser;

// Readers of the server's entity objects. Each fills an entity that the
// caller constructed and owns; lists are appended to. They never fail:
// absent keys and values of another JSON type give empty texts, 0 or false.
// Stateless; groupFromJson also reads the stored group.

void appListFromJson(const QJsonObject& json, CApp* app);
void appExtraConfigFromJson(const QJsonObject& json, CApp* app);
void helloFromJson(const QJsonObject& json, CHello* hello);
void friendRequestFromJson(const QJsonObject& json, CHello* hello);
// The message must not hold an attachment yet.
void friendEventFromJson(const QJsonObject& json, CMessage* message);
void userFromJson(const QJsonObject& json, CUser* user);
void corpFromJson(const QJsonObject& json, CEntrance* entrance);
void positionFromJson(const QJsonObject& json, CPosition* position);
void departmentFromJson(const QJsonObject& json, CDepartment* department);
void groupMemberFromJson(const QJsonObject& json, CGroupMember* member);
// Merges the server's group into the stored group of that id, part by part
// as each version marker changed.
void groupFromJson(const QJsonObject& json, CGroup* group);
void lastContactsFromJson(const QJsonObject& json, CSession* session);
void stateFromJson(const QJsonObject& json, CState* state);
void fileInfoFromJson(const QJsonObject& json, CFileInfo* info);
void cloudFileFromJson(const QJsonObject& json, CCloudFile* file);
void shareFolderFromJson(const QJsonObject& json, CCloudData* folder);
void shareMembersFromJson(const QJsonObject& json, CCloudShareRole* role);
