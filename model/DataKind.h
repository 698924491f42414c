#pragma once

// Which entity class an object is. The numbers are stored with cached
// entities and switched on when an entity is cloned or freed, so they never
// change; 17 has no class, 20 means "not set".
enum DataKind : int {
    KindUser = 0,
    KindGroup = 1,
    KindEntrance = 2,
    KindPosition = 3,
    KindDepartment = 4,
    KindDataList = 5,
    KindGroupMember = 6,
    KindMessage = 7,
    KindSession = 8,
    KindHello = 9,
    KindState = 10,
    KindPhoto = 11,
    KindCloudFile = 12,
    KindQuickReply = 13,
    KindCloudData = 14,
    KindApp = 15,
    KindFileInfo = 16,
    KindNone17 = 17,
    KindCircleMessage = 18,
    KindCloudShareRole = 19,
    KindUnset = 20,
};
