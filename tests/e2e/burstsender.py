#!/usr/bin/python3
"""A second account speaking the client's protocol to the local server: logs
in and sends a burst of numbered texts to one user, each confirmed by the
server before the next counts as sent.

    burstsender.py PORT LOGIN PASSWORD TARGET TAG COUNT [RATE]

The texts are TAG-0000 ... TAG-(COUNT-1); RATE (messages per second, 0: as
fast as the server confirms) spreads the burst over time. Prints "sent N"
after every 50 confirmed messages and "done N" at the end; exits 1 on any
refusal or lost connection."""

import os
import sys
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer"))
from wireclient import Client  # noqa: E402

# Requests written before their replies are awaited.
WINDOW = 20
# Longest wait for one reply, in seconds.
REPLY_SECONDS = 60


def main():
    port, login_id, password, target, tag, count = sys.argv[1:7]
    count = int(count)
    rate = float(sys.argv[7]) if len(sys.argv) > 7 else 0.0
    sender = Client(int(port))
    reply = sender.login(login_id, password)
    if reply.get("code") != "0000":
        raise RuntimeError("login refused: %s" % reply.get("msg"))
    started = time.monotonic()
    waiting = []
    confirmed = 0
    for i in range(count):
        if rate > 0:
            pause = started + i / rate - time.monotonic()
            if pause > 0:
                time.sleep(pause)
        message_id = uuid.uuid4().hex.upper()
        sender.send({"action": "request", "id": message_id, "type": "message",
                     "data": {"targetId": target, "msgType": 2, "type": "user", "callback": "0",
                              "message": {"txt": "%s-%04d" % (tag, i)}}})
        waiting.append(message_id)
        while len(waiting) >= WINDOW or (i == count - 1 and waiting):
            request_id = waiting.pop(0)
            reply = sender.wait(lambda: sender.replies.pop(request_id, None), REPLY_SECONDS)
            if reply.get("code") != "0000":
                raise RuntimeError("message refused: %s" % reply.get("msg"))
            confirmed += 1
            if confirmed % 50 == 0:
                print("sent %d" % confirmed, flush=True)
    print("done %d" % confirmed, flush=True)
    sender.close()


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # the test reads the reason from standard error
        sys.stderr.write("burst sender: %s: %s\n" % (type(e).__name__, e))
        sys.exit(1)
