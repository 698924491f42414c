#!/usr/bin/python3
"""A stand-in for the desktop's Secret Service on a test's own session bus,
as a keyring that asks for its own password before it stores anything.

    secretservice.py

Owns org.freedesktop.secrets on the bus of DBUS_SESSION_BUS_ADDRESS and
answers what libsecret asks of a keyring: a plain session, the default
collection, searches, secrets, items made and deleted. Every item made or
deleted goes through a prompt that stays open, as the keyring's password
window does, until the test answers it.

Standard input, one command a line:
    release   answers the prompts open and every later one at once
    dump      prints "item <attributes as JSON> <secret>" per item, then "end"
Standard output: "ready" once the name is owned, "prompt <what>" when a
prompt is shown, "completed <what>" when it is answered."""

import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SECRETS = "org.freedesktop.Secret"
ROOT = "/org/freedesktop/secrets"
PROPERTIES = "org.freedesktop.DBus.Properties"


def say(text):
    print(text, flush=True)


class NotSupported(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.NotSupported"


class NoSuchObject(dbus.DBusException):
    _dbus_error_name = SECRETS + ".Error.NoSuchObject"


class Exported(dbus.service.Object):
    """An object whose properties are read through the standard interface."""

    interface = ""

    def properties(self):
        return {}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.properties() if interface in ("", self.interface) else {}, signature="sv")


class Prompt(Exported):
    interface = SECRETS + ".Prompt"

    def __init__(self, keyring, path, what, answer):
        super().__init__(keyring.bus, path)
        self.keyring = keyring
        self.what = what
        self.answer = answer  # called when the prompt is answered; gives the result
        self.shown = False

    @dbus.service.method(SECRETS + ".Prompt", in_signature="s", out_signature="")
    def Prompt(self, window_id):
        self.shown = True
        say("prompt " + self.what)
        if self.keyring.released:
            GLib.idle_add(self.complete)
        else:
            self.keyring.open_prompts.append(self)

    @dbus.service.method(SECRETS + ".Prompt", in_signature="", out_signature="")
    def Dismiss(self):
        self.Completed(True, dbus.String("", variant_level=1))
        self.remove_from_connection()

    @dbus.service.signal(SECRETS + ".Prompt", signature="bv")
    def Completed(self, dismissed, result):
        pass

    def complete(self):
        result = self.answer()
        say("completed " + self.what)
        self.Completed(False, result)
        self.remove_from_connection()
        return False


class Session(Exported):
    interface = SECRETS + ".Session"

    @dbus.service.method(SECRETS + ".Session", in_signature="", out_signature="")
    def Close(self):
        self.remove_from_connection()


class Item(Exported):
    interface = SECRETS + ".Item"

    def __init__(self, keyring, path, label, attributes, secret, content_type):
        super().__init__(keyring.bus, path)
        self.keyring = keyring
        self.path = path
        self.label = label
        self.attributes = dict(attributes)
        self.secret = bytes(secret)
        self.content_type = content_type

    def properties(self):
        return {
            "Label": dbus.String(self.label),
            "Attributes": dbus.Dictionary(self.attributes, signature="ss"),
            "Locked": dbus.Boolean(False),
            "Created": dbus.UInt64(0),
            "Modified": dbus.UInt64(0),
        }

    def value(self, session):
        return dbus.Struct((dbus.ObjectPath(session), dbus.ByteArray(b""), dbus.ByteArray(self.secret),
                            dbus.String(self.content_type)), signature="oayays")

    @dbus.service.method(SECRETS + ".Item", in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        return self.value(session)

    @dbus.service.method(SECRETS + ".Item", in_signature="", out_signature="o")
    def Delete(self):
        def answer():
            self.keyring.items.pop(self.path, None)
            self.remove_from_connection()
            return dbus.String("", variant_level=1)
        return self.keyring.prompt("delete", answer)


class Collection(Exported):
    interface = SECRETS + ".Collection"
    # Also reached through the alias of the default collection.
    SUPPORTS_MULTIPLE_OBJECT_PATHS = True

    def __init__(self, keyring, path):
        super().__init__(keyring.bus, path)
        self.add_to_connection(keyring.bus, ROOT + "/aliases/default")
        self.keyring = keyring
        self.path = path

    def properties(self):
        return {
            "Items": dbus.Array(list(self.keyring.items), signature="o"),
            "Label": dbus.String("login"),
            "Locked": dbus.Boolean(False),
            "Created": dbus.UInt64(0),
            "Modified": dbus.UInt64(0),
        }

    @dbus.service.method(SECRETS + ".Collection", in_signature="a{sv}", out_signature="ao")
    def SearchItems(self, attributes):
        return dbus.Array(self.keyring.matching(attributes), signature="o")

    @dbus.service.method(SECRETS + ".Collection", in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        label = str(properties.get(SECRETS + ".Item.Label", ""))
        attributes = {str(k): str(v) for k, v in properties.get(SECRETS + ".Item.Attributes", {}).items()}

        def answer():
            if replace:
                for path in self.keyring.matching(attributes):
                    self.keyring.items.pop(path).remove_from_connection()
            self.keyring.count += 1
            path = "%s/i%d" % (self.path, self.keyring.count)
            self.keyring.items[path] = Item(self.keyring, path, label, attributes, secret[2], str(secret[3]))
            return dbus.ObjectPath(path, variant_level=1)
        return dbus.ObjectPath("/"), self.keyring.prompt("store", answer)


class Service(Exported):
    interface = SECRETS + ".Service"

    def __init__(self, keyring):
        super().__init__(keyring.bus, ROOT)
        self.keyring = keyring
        self.sessions = 0

    def properties(self):
        return {"Collections": dbus.Array([self.keyring.collection.path], signature="o")}

    @dbus.service.method(SECRETS + ".Service", in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, parameters):
        if algorithm != "plain":
            raise NotSupported("only plain sessions")
        self.sessions += 1
        path = "%s/session/s%d" % (ROOT, self.sessions)
        Session(self.keyring.bus, path)
        return dbus.String("", variant_level=1), dbus.ObjectPath(path)

    @dbus.service.method(SECRETS + ".Service", in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        return dbus.Array(self.keyring.matching(attributes), signature="o"), dbus.Array([], signature="o")

    @dbus.service.method(SECRETS + ".Service", in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        return dbus.Array(objects, signature="o"), dbus.ObjectPath("/")

    @dbus.service.method(SECRETS + ".Service", in_signature="ao", out_signature="aoo")
    def Lock(self, objects):
        return dbus.Array([], signature="o"), dbus.ObjectPath("/")

    @dbus.service.method(SECRETS + ".Service", in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, items, session):
        found = {path: self.keyring.items[path].value(session) for path in items if path in self.keyring.items}
        return dbus.Dictionary(found, signature="o(oayays)")

    @dbus.service.method(SECRETS + ".Service", in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        return dbus.ObjectPath(self.keyring.collection.path if name == "default" else "/")

    @dbus.service.method(SECRETS + ".Service", in_signature="so", out_signature="")
    def SetAlias(self, name, collection):
        pass

    @dbus.service.method(SECRETS + ".Service", in_signature="a{sv}s", out_signature="oo")
    def CreateCollection(self, properties, alias):
        return dbus.ObjectPath(self.keyring.collection.path), dbus.ObjectPath("/")


class Keyring:
    def __init__(self, bus):
        self.bus = bus
        self.items = {}
        self.count = 0
        self.prompts = 0
        self.released = False
        self.open_prompts = []
        self.collection = Collection(self, ROOT + "/collection/login")
        self.service = Service(self)

    def matching(self, attributes):
        wanted = {str(k): str(v) for k, v in attributes.items()}
        return [path for path, item in self.items.items()
                if all(item.attributes.get(k) == v for k, v in wanted.items())]

    def prompt(self, what, answer):
        self.prompts += 1
        path = "%s/prompt/p%d" % (ROOT, self.prompts)
        Prompt(self, path, what, answer)
        return dbus.ObjectPath(path)

    def command(self, line):
        if line == "release":
            self.released = True
            held, self.open_prompts = self.open_prompts, []
            for prompt in held:
                prompt.complete()
        elif line == "dump":
            for item in self.items.values():
                say("item %s %s" % (json.dumps(item.attributes, sort_keys=True),
                                    item.secret.decode("utf-8", "replace")))
            say("end")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keyring = Keyring(bus)
    name = dbus.service.BusName("org.freedesktop.secrets", bus, do_not_queue=True)
    loop = GLib.MainLoop()

    def read(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        keyring.command(line.strip())
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, read)
    say("ready")
    loop.run()
    del name


if __name__ == "__main__":
    main()
