-- An account database as a 2.0.1.1 client left it: Users without the
-- columns of 2.0.1.2 to 2.0.1.7, App without unreadUrl, and two message
-- tables without isLocal, callback and isDel (one written in capitals).
-- Conversations: "a" (Chat_ + md5 of "a") and "b".
CREATE TABLE Users (id TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,name TEXT,headImg TEXT,headImg2 TEXT,mobile TEXT,telephone TEXT,email TEXT,signature TEXT,md5 TEXT,sex INTEGER DEFAULT 0,isTop INTEGER DEFAULT 0,topTime INTEGER DEFAULT 0,entrances TEXT,positions TEXT);
CREATE TABLE Departments (id TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,name TEXT,corpId TEXT NOT NULL,parentId TEXT NOT NULL,md5 TEXT,userCount INTEGER DEFAULT 0,sort INTEGER DEFAULT 0);
CREATE TABLE App (id TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,name TEXT,appType TEXT,desc TEXT,url TEXT,configUrl TEXT,iconUrl TEXT,iconMd5 TEXT,iconSize INTEGER DEFAULT 0,iconId TEXT,status INTEGER DEFAULT 1,isVisible INTEGER DEFAULT 1,iconExt TEXT,md5 TEXT);
CREATE TABLE Chat_0cc175b9c0f1b6a831c399e269772661 (mesSvrId TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,time INTEGER DEFAULT 0,message TEXT,status INTEGER DEFAULT 0,type INTEGER DEFAULT 0,des INTEGER DEFAULT 0,attachPath TEXT,isContinuity INTEGER DEFAULT 0);
CREATE TABLE CHAT_92EB5FFEE6AE2FEC3AD71C777531578F (mesSvrId TEXT NOT NULL PRIMARY KEY UNIQUE ON CONFLICT REPLACE,time INTEGER DEFAULT 0,message TEXT,status INTEGER DEFAULT 0,type INTEGER DEFAULT 0,des INTEGER DEFAULT 0,attachPath TEXT,isContinuity INTEGER DEFAULT 0);

INSERT INTO Users (id,name,sex) VALUES ('u1','Old User',1);
INSERT INTO Departments (id,name,corpId,parentId,md5) VALUES ('d1','Dept','c','','stale-md5');
INSERT INTO App (id,name) VALUES ('a1','Old App');

INSERT INTO Chat_0cc175b9c0f1b6a831c399e269772661 (mesSvrId,time,message,status,type,des) VALUES
  ('own-failed',1,'{"txt":"f"}',0,2,0),
  ('own-sending',2,'{"txt":"s"}',1,2,0),
  ('own-acked',3,'{"txt":"a"}',2,2,0),
  ('own-read',4,'{"txt":"r"}',3,2,0),
  ('in-acked',5,'{"txt":"i"}',2,2,1),
  ('in-sending',6,'{"txt":"j"}',1,2,1);
INSERT INTO CHAT_92EB5FFEE6AE2FEC3AD71C777531578F (mesSvrId,time,message,status,type,des) VALUES
  ('own-sending',1,'{"txt":"s"}',1,2,0),
  ('own-acked',2,'{"txt":"a"}',2,2,0);
