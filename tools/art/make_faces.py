#!/usr/bin/python3
"""Draws the built-in emoticon set and writes its table.

Run it from anywhere with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_faces.py
It rewrites resources/face/default/ (faces.xml and one PNG per face, named
after the face id) in place. The output is committed, so the build never
needs this script.

Faces are 24 x 24 pixels; the last one is 22 x 22, so the picker never
assumes one size. Every picture is drawn here from simple shapes.
"""
import math
import os
from xml.sax.saxutils import quoteattr

from PIL import Image, ImageDraw

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "resources", "face", "default"))
SS = 8  # drawn at eight times the size and scaled down

# (id, key) in table order: first the faces the picker offers, then the rest.
PICKABLE = [
    (14, "微笑"), (1, "撇嘴"), (2, "色"), (3, "发呆"), (4, "得意"), (5, "流泪"), (6, "害羞"), (7, "闭嘴"),
    (8, "睡"), (9, "大哭"), (10, "尴尬"), (11, "发怒"), (12, "调皮"), (13, "呲牙"), (0, "惊讶"), (15, "难过"),
    (16, "酷"), (96, "冷汗"), (18, "抓狂"), (19, "吐"), (20, "偷笑"), (21, "可爱"), (22, "白眼"), (23, "傲慢"),
    (24, "饥饿"), (25, "困"), (26, "惊恐"), (27, "流汗"), (28, "憨笑"), (29, "大兵"), (30, "奋斗"), (31, "咒骂"),
    (32, "疑问"), (33, "嘘..."), (34, "晕"), (35, "折磨"), (36, "衰"), (37, "骷髅"), (38, "敲打"), (39, "再见"),
    (97, "擦汗"), (98, "抠鼻"), (99, "鼓掌"), (100, "糗大了"), (101, "坏笑"), (102, "左哼哼"), (103, "右哼哼"),
    (104, "哈欠"), (105, "鄙视"), (106, "委屈"), (107, "快哭了"), (108, "阴险"), (109, "亲亲"), (110, "吓"),
    (111, "可怜"), (112, "菜刀"), (89, "西瓜"), (113, "啤酒"), (114, "篮球"), (115, "乒乓"), (60, "咖啡"),
    (61, "饭"), (46, "猪头"), (63, "玫瑰"), (64, "凋谢"), (116, "示爱"), (66, "爱心"), (67, "心碎"), (53, "蛋糕"),
    (54, "闪电"), (55, "炸弹"), (56, "刀"), (57, "足球"), (117, "瓢虫"), (59, "便便"), (75, "月亮"), (74, "太阳"),
    (69, "礼物"), (49, "拥抱"), (76, "强"), (77, "弱"), (78, "握手"), (79, "胜利"), (118, "抱拳"), (119, "勾引"),
    (120, "拳头"), (121, "差劲"), (122, "爱你"), (123, "NO"), (124, "OK"),
]
HIDDEN = [
    (42, "爱情"), (85, "飞吻"), (43, "跳跳"), (41, "发抖"), (86, "怄火"), (125, "转圈"), (126, "磕头"), (127, "回头"),
    (128, "跳绳"), (129, "挥手"), (130, "激动"), (131, "街舞"), (132, "献吻"), (133, "左太极"), (134, "右太极"),
    (168, "药"), (142, "邮件"), (136, "双喜"), (143, "帅"), (152, "开车"), (149, "下面"), (137, "鞭炮"), (163, "打伞"),
    (147, "棒棒糖"), (139, "发财"), (148, "喝奶"), (170, "青蛙"), (157, "下雨"), (138, "灯笼"), (144, "喝彩"),
    (169, "手枪"), (166, "沙发"), (151, "飞机"), (160, "灯泡"), (167, "纸巾"), (158, "钞票"), (153, "高铁左车头"),
    (156, "多云"), (165, "钻戒"), (150, "香蕉"), (161, "风车"), (162, "闹钟"), (145, "祈祷"), (154, "车厢"),
    (140, "K歌"), (141, "购物"), (159, "熊猫"), (155, "高铁右车头"), (164, "彩球"), (146, "爆筋"),
]

YELLOW = (255, 204, 51, 255)
EDGE = (196, 136, 16, 255)
INK = (74, 48, 20, 255)
RED = (226, 60, 60, 255)
PINK = (255, 128, 150, 200)
BLUE = (80, 160, 240, 255)
WHITE = (255, 255, 255, 255)
GREEN = (70, 170, 80, 255)
BROWN = (140, 90, 40, 255)
GREY = (150, 150, 150, 255)


def P(v):
    return v * SS


def ell(d, cx, cy, rx, ry, fill=None, outline=None, width=0.0):
    d.ellipse((P(cx - rx), P(cy - ry), P(cx + rx), P(cy + ry)), fill=fill, outline=outline, width=int(P(width)))


def ln(d, pts, fill=INK, width=1.2):
    d.line([(P(x), P(y)) for x, y in pts], fill=fill, width=int(P(width)), joint="curve")


def arc(d, cx, cy, rx, ry, start, end, fill=INK, width=1.2):
    d.arc((P(cx - rx), P(cy - ry), P(cx + rx), P(cy + ry)), start, end, fill=fill, width=int(P(width)))


def poly(d, pts, fill):
    d.polygon([(P(x), P(y)) for x, y in pts], fill=fill)


def heart(d, cx, cy, s, fill=RED):
    ell(d, cx - s * 0.5, cy - s * 0.2, s * 0.55, s * 0.55, fill=fill)
    ell(d, cx + s * 0.5, cy - s * 0.2, s * 0.55, s * 0.55, fill=fill)
    poly(d, [(cx - s * 1.02, cy), (cx + s * 1.02, cy), (cx, cy + s * 1.2)], fill)


EYES = ["dot", "line", "happy", "wide", "heart", "x", "closed", "wink", "spiral", "glasses", "side"]
MOUTHS = ["smile", "frown", "open", "flat", "o", "grin", "tongue", "wave", "zip", "teeth"]
EXTRAS = [None, "tear", "blush", "sweat", "anger", "drop", "zzz", "question", "hand"]


def face(d, seed):
    ell(d, 12, 12, 10.6, 10.6, fill=YELLOW, outline=EDGE, width=0.8)
    eyes = EYES[seed % len(EYES)]
    mouth = MOUTHS[(seed * 7 + 3) % len(MOUTHS)]
    extra = EXTRAS[(seed * 5 + 1) % len(EXTRAS)]
    for side, x in ((-1, 8.4), (1, 15.6)):
        if eyes == "dot":
            ell(d, x, 9.5, 1.3, 1.7, fill=INK)
        elif eyes == "line":
            ln(d, [(x - 1.8, 9.5), (x + 1.8, 9.5)])
        elif eyes == "happy":
            arc(d, x, 10.5, 2, 1.8, 200, 340)
        elif eyes == "wide":
            ell(d, x, 9.5, 2.3, 2.5, fill=WHITE, outline=INK, width=0.7)
            ell(d, x, 9.8, 1.0, 1.2, fill=INK)
        elif eyes == "heart":
            heart(d, x, 9.3, 1.6)
        elif eyes == "x":
            ln(d, [(x - 1.5, 8), (x + 1.5, 11)])
            ln(d, [(x + 1.5, 8), (x - 1.5, 11)])
        elif eyes == "closed":
            arc(d, x, 8.5, 2, 1.8, 20, 160)
        elif eyes == "wink":
            if side < 0:
                ell(d, x, 9.5, 1.3, 1.7, fill=INK)
            else:
                ln(d, [(x - 1.8, 9.8), (x + 1.8, 9)])
        elif eyes == "spiral":
            arc(d, x, 9.5, 2, 2, 0, 300, width=0.8)
            arc(d, x, 9.5, 1, 1, 90, 360, width=0.8)
        elif eyes == "glasses":
            d.rounded_rectangle((P(x - 3), P(7.8), P(x + 3), P(11.2)), radius=P(1), fill=INK)
        elif eyes == "side":
            ell(d, x, 9.5, 2.0, 2.0, fill=WHITE, outline=INK, width=0.6)
            ell(d, x + 1.0 * side, 9.5, 0.9, 0.9, fill=INK)
    if eyes == "glasses":
        ln(d, [(11, 9), (13, 9)], width=0.8)
    if mouth == "smile":
        arc(d, 12, 13.5, 5, 3.5, 20, 160)
    elif mouth == "frown":
        arc(d, 12, 18.5, 4.5, 3, 200, 340)
    elif mouth == "open":
        d.chord((P(7), P(12.5), P(17), P(19.5)), 0, 180, fill=INK)
        d.chord((P(9), P(16.5), P(15), P(19.5)), 180, 360, fill=RED)
    elif mouth == "flat":
        ln(d, [(8.5, 16.5), (15.5, 16.5)])
    elif mouth == "o":
        ell(d, 12, 16.5, 1.8, 2.2, fill=INK)
    elif mouth == "grin":
        d.chord((P(6.5), P(12), P(17.5), P(19.5)), 0, 180, fill=WHITE, outline=INK, width=int(P(0.8)))
        ln(d, [(6.8, 15.7), (17.2, 15.7)], width=0.6)
    elif mouth == "tongue":
        arc(d, 12, 14, 4.5, 3, 20, 160)
        ell(d, 13, 17.6, 1.7, 1.5, fill=RED)
    elif mouth == "wave":
        ln(d, [(7.5, 16.8), (9.5, 15.6), (12, 16.8), (14.5, 15.6), (16.5, 16.8)], width=1.0)
    elif mouth == "zip":
        ln(d, [(8, 16.5), (16, 16.5)], width=1.0)
        for x in (9.5, 11.5, 13.5, 15):
            ln(d, [(x, 15.5), (x, 17.5)], width=0.6)
    elif mouth == "teeth":
        d.rounded_rectangle((P(8), P(14.5), P(16), P(18.5)), radius=P(1.5), fill=WHITE, outline=INK, width=int(P(0.8)))
        ln(d, [(12, 14.6), (12, 18.4)], width=0.6)
    if extra == "tear":
        poly(d, [(17, 11.5), (16, 14.5), (18, 14.5)], BLUE)
        ell(d, 17, 14.6, 1.0, 1.0, fill=BLUE)
    elif extra == "blush":
        ell(d, 6.3, 13.3, 1.8, 1.0, fill=PINK)
        ell(d, 17.7, 13.3, 1.8, 1.0, fill=PINK)
    elif extra == "sweat":
        ell(d, 19.2, 6.5, 1.2, 1.8, fill=BLUE)
    elif extra == "anger":
        for a in (0, 90, 180, 270):
            r = math.radians(a + 45)
            ln(d, [(19 + math.cos(r) * 0.5, 5 + math.sin(r) * 0.5), (19 + math.cos(r) * 2, 5 + math.sin(r) * 2)], fill=RED, width=0.9)
    elif extra == "drop":
        ell(d, 5.3, 6.0, 1.1, 1.6, fill=BLUE)
    elif extra == "zzz":
        ln(d, [(17, 2.5), (20, 2.5), (17, 5.5), (20, 5.5)], fill=BLUE, width=0.8)
    elif extra == "question":
        arc(d, 19.5, 3.6, 1.6, 1.6, 180, 90, fill=BLUE, width=0.9)
        ell(d, 19.5, 7.7, 0.5, 0.5, fill=BLUE)
    elif extra == "hand":
        ell(d, 18.5, 18.5, 3.0, 2.6, fill=(255, 222, 120, 255), outline=EDGE, width=0.6)


def thing(d, key, seed):
    """An object or a gesture: a symbol on a soft round tile."""
    hue = [(255, 235, 238), (232, 245, 233), (227, 242, 253), (255, 243, 224), (243, 229, 245), (224, 247, 250)]
    bg = hue[seed % len(hue)] + (255,)
    ell(d, 12, 12, 11, 11, fill=bg)
    k = key
    if k in ("爱心", "示爱", "爱情", "爱你"):
        heart(d, 12, 11, 5.5)
    elif k == "心碎":
        heart(d, 12, 11, 5.5)
        ln(d, [(12, 5.5), (10.5, 9.5), (13, 12), (11.5, 17)], fill=bg, width=1.4)
    elif k in ("太阳", "发财", "灯泡"):
        col = (255, 180, 0, 255) if k != "灯泡" else (255, 230, 80, 255)
        for a in range(0, 360, 45):
            r = math.radians(a)
            ln(d, [(12 + math.cos(r) * 6.5, 12 + math.sin(r) * 6.5), (12 + math.cos(r) * 9.5, 12 + math.sin(r) * 9.5)], fill=col, width=1.3)
        ell(d, 12, 12, 5, 5, fill=col)
    elif k == "月亮":
        ell(d, 12, 12, 7, 7, fill=(255, 214, 90, 255))
        ell(d, 15, 10, 6, 6, fill=bg)
    elif k in ("闪电",):
        poly(d, [(13, 3), (6, 13), (11, 13), (9, 21), (18, 10), (13, 10), (15, 3)], (255, 190, 0, 255))
    elif k in ("炸弹",):
        ell(d, 11, 14, 6.5, 6.5, fill=(50, 50, 60, 255))
        ln(d, [(15, 9), (18, 5)], fill=BROWN, width=1.2)
        ell(d, 18.5, 4.5, 1.5, 1.5, fill=(255, 120, 0, 255))
    elif k in ("刀", "菜刀"):
        poly(d, [(5, 15), (17, 4), (19, 6), (9, 17)], (190, 200, 210, 255))
        d.rounded_rectangle((P(3), P(15), P(9), P(20)), radius=P(1), fill=BROWN)
    elif k in ("足球", "篮球", "乒乓", "彩球"):
        col = {"足球": WHITE, "篮球": (240, 130, 40, 255), "乒乓": (255, 250, 240, 255), "彩球": (240, 90, 160, 255)}[k]
        ell(d, 12, 12, 7.5, 7.5, fill=col, outline=INK, width=0.7)
        if k == "足球":
            poly(d, [(12, 9), (14.5, 11), (13.5, 14), (10.5, 14), (9.5, 11)], INK)
        else:
            ln(d, [(4.5, 12), (19.5, 12)], width=0.7)
            arc(d, 12, 12, 4, 7.5, 90, 270, width=0.7)
    elif k in ("西瓜",):
        d.chord((P(4), P(3), P(20), P(19)), 0, 180, fill=GREEN)
        d.chord((P(5.5), P(4.5), P(18.5), P(17.5)), 0, 180, fill=(240, 70, 80, 255))
        for x in (9, 12, 15):
            ell(d, x, 13.5, 0.6, 0.9, fill=INK)
    elif k in ("啤酒", "咖啡", "喝奶", "药"):
        col = {"啤酒": (255, 190, 40, 255), "咖啡": (120, 70, 30, 255), "喝奶": WHITE, "药": (230, 80, 90, 255)}[k]
        d.rounded_rectangle((P(6), P(7), P(16), P(19)), radius=P(1.5), fill=col, outline=INK, width=int(P(0.7)))
        arc(d, 16.5, 13, 2.5, 3, 270, 90, width=1.0)
        if k == "啤酒":
            ell(d, 11, 7, 5.5, 2, fill=WHITE)
    elif k in ("饭", "蛋糕", "棒棒糖", "香蕉"):
        if k == "饭":
            d.chord((P(4), P(6), P(20), P(20)), 0, 180, fill=(230, 90, 60, 255))
            ell(d, 12, 13, 7, 2.5, fill=WHITE)
        elif k == "蛋糕":
            d.rounded_rectangle((P(5), P(11), P(19), P(19)), radius=P(1.5), fill=(250, 210, 150, 255))
            d.rectangle((P(5), P(11), P(19), P(13)), fill=(240, 120, 150, 255))
            ln(d, [(12, 6), (12, 11)], fill=RED, width=1.0)
        elif k == "棒棒糖":
            ln(d, [(12, 12), (12, 21)], fill=BROWN, width=1.0)
            ell(d, 12, 9, 5, 5, fill=(240, 90, 160, 255))
            arc(d, 12, 9, 2.5, 2.5, 0, 300, fill=WHITE, width=0.8)
        else:
            arc(d, 14, 7, 9, 10, 100, 200, fill=(250, 210, 50, 255), width=3)
    elif k in ("玫瑰", "凋谢"):
        col = RED if k == "玫瑰" else (150, 110, 90, 255)
        ln(d, [(12, 12), (12, 21)], fill=GREEN, width=1.2)
        ell(d, 12, 9, 4.5, 4.5, fill=col)
        arc(d, 12, 9, 2.2, 2.2, 0, 280, fill=(255, 255, 255, 120), width=0.7)
    elif k in ("强", "弱", "握手", "胜利", "抱拳", "勾引", "拳头", "差劲", "NO", "OK", "拥抱", "鼓掌", "挥手", "祈祷"):
        skin = (255, 214, 120, 255)
        ell(d, 12, 14, 6, 5.5, fill=skin, outline=EDGE, width=0.6)
        if k in ("强", "OK"):
            d.rounded_rectangle((P(10), P(3), P(14), P(11)), radius=P(2), fill=skin, outline=EDGE, width=int(P(0.6)))
        elif k in ("弱", "差劲"):
            d.rounded_rectangle((P(10), P(15), P(14), P(22)), radius=P(2), fill=skin, outline=EDGE, width=int(P(0.6)))
        elif k == "胜利":
            d.rounded_rectangle((P(8), P(2), P(11), P(10)), radius=P(1.5), fill=skin, outline=EDGE, width=int(P(0.6)))
            d.rounded_rectangle((P(13), P(2), P(16), P(10)), radius=P(1.5), fill=skin, outline=EDGE, width=int(P(0.6)))
        elif k == "NO":
            ln(d, [(4, 4), (20, 20)], fill=RED, width=1.6)
        elif k in ("拥抱", "握手", "鼓掌", "祈祷"):
            ell(d, 7, 12, 3.5, 3.5, fill=skin, outline=EDGE, width=0.6)
            ell(d, 17, 12, 3.5, 3.5, fill=skin, outline=EDGE, width=0.6)
        elif k in ("勾引",):
            arc(d, 15, 7, 3, 3, 180, 360, fill=EDGE, width=1.4)
        for x in (9.5, 12, 14.5):
            ln(d, [(x, 12), (x, 15)], fill=EDGE, width=0.5)
    elif k in ("便便",):
        for y, r in ((17, 7), (12.5, 5.3), (8.5, 3.5)):
            ell(d, 12, y, r, 3, fill=BROWN)
    elif k in ("礼物", "双喜", "邮件", "购物"):
        col = {"礼物": (230, 80, 100, 255), "双喜": RED, "邮件": WHITE, "购物": (80, 150, 230, 255)}[k]
        d.rounded_rectangle((P(5), P(7), P(19), P(19)), radius=P(1.5), fill=col, outline=INK, width=int(P(0.6)))
        if k == "礼物":
            ln(d, [(12, 7), (12, 19)], fill=(255, 220, 80, 255), width=1.5)
        elif k == "邮件":
            ln(d, [(5, 7.5), (12, 13), (19, 7.5)], width=0.8)
        elif k == "双喜":
            ln(d, [(8, 11), (16, 11)], fill=(255, 220, 80, 255), width=1.2)
            ln(d, [(8, 15), (16, 15)], fill=(255, 220, 80, 255), width=1.2)
    elif k in ("猪头", "熊猫", "青蛙", "瓢虫"):
        col = {"猪头": (250, 170, 180, 255), "熊猫": WHITE, "青蛙": GREEN, "瓢虫": RED}[k]
        ell(d, 12, 12.5, 8, 7.5, fill=col, outline=INK, width=0.6)
        if k == "猪头":
            ell(d, 12, 14.5, 3, 2, fill=(230, 120, 140, 255))
        if k == "熊猫":
            ell(d, 6, 5.5, 2.4, 2.4, fill=INK)
            ell(d, 18, 5.5, 2.4, 2.4, fill=INK)
            ell(d, 9, 11.5, 2, 2.4, fill=INK)
            ell(d, 15, 11.5, 2, 2.4, fill=INK)
        if k == "瓢虫":
            ln(d, [(12, 5), (12, 20)], width=0.7)
            for x, y in ((8.5, 10), (15.5, 10), (9, 15), (15, 15)):
                ell(d, x, y, 1.3, 1.3, fill=INK)
        else:
            ell(d, 9, 10.5, 0.9, 0.9, fill=INK)
            ell(d, 15, 10.5, 0.9, 0.9, fill=INK)
    elif k in ("下雨", "多云", "打伞"):
        ell(d, 9, 11, 4.5, 3.5, fill=(190, 200, 215, 255))
        ell(d, 14.5, 10, 5, 4.5, fill=(190, 200, 215, 255))
        if k == "下雨":
            for x in (8, 12, 16):
                ln(d, [(x, 15), (x - 1, 19)], fill=BLUE, width=0.9)
        if k == "打伞":
            ln(d, [(12, 11), (12, 20)], fill=INK, width=0.9)
    else:
        # Everything else: a coloured badge with a small mark derived from its seed.
        cols = [(240, 110, 80, 255), (70, 160, 230, 255), (120, 190, 90, 255), (180, 120, 220, 255), (250, 180, 40, 255)]
        col = cols[seed % len(cols)]
        d.rounded_rectangle((P(5), P(5), P(19), P(19)), radius=P(3 + seed % 4), fill=col)
        shape = seed % 4
        if shape == 0:
            ell(d, 12, 12, 3, 3, fill=WHITE)
        elif shape == 1:
            poly(d, [(12, 7.5), (16.5, 16), (7.5, 16)], WHITE)
        elif shape == 2:
            d.rectangle((P(9), P(9), P(15), P(15)), fill=WHITE)
        else:
            ln(d, [(8, 12), (11, 15), (16, 9)], fill=WHITE, width=1.6)


THINGS = {
    "菜刀", "西瓜", "啤酒", "篮球", "乒乓", "咖啡", "饭", "猪头", "玫瑰", "凋谢", "示爱", "爱心", "心碎", "蛋糕", "闪电",
    "炸弹", "刀", "足球", "瓢虫", "便便", "月亮", "太阳", "礼物", "拥抱", "强", "弱", "握手", "胜利", "抱拳", "勾引",
    "拳头", "差劲", "爱你", "NO", "OK", "爱情", "药", "邮件", "双喜", "鞭炮", "打伞", "棒棒糖", "发财", "喝奶", "青蛙",
    "下雨", "灯笼", "手枪", "沙发", "飞机", "灯泡", "纸巾", "钞票", "高铁左车头", "多云", "钻戒", "香蕉", "风车",
    "闹钟", "祈祷", "车厢", "K歌", "购物", "熊猫", "高铁右车头", "彩球", "挥手",
}


def draw(fid, key, seed, size):
    img = Image.new("RGBA", (P(24), P(24)), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    if key in THINGS:
        thing(d, key, seed)
    else:
        face(d, seed)
    img = img.resize((size, size), Image.LANCZOS)
    img.save(os.path.join(ROOT, f"{fid}.png"), optimize=True)


def main():
    os.makedirs(ROOT, exist_ok=True)
    for name in os.listdir(ROOT):
        if name.endswith(".png"):
            os.remove(os.path.join(ROOT, name))
    rows = []
    table = [(fid, key, False) for fid, key in PICKABLE] + [(fid, key, True) for fid, key in HIDDEN]
    for seed, (fid, key, hidden) in enumerate(table):
        size = 22 if seed == len(table) - 1 else 24
        draw(fid, key, seed, size)
        attrs = f'id="{fid}" key={quoteattr("[" + key + "]")} file="{fid}.png"'
        if hidden:
            attrs += ' noChoice="1"'
        rows.append(f"    <face {attrs}/>")
    with open(os.path.join(ROOT, "faces.xml"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write('<plist version="1.0" encoding="UTF-8">\n  <faces>\n')
        f.write("\n".join(rows) + "\n")
        f.write("  </faces>\n</plist>\n")
    assert len(table) == 140 and len({fid for fid, _, _ in table}) == 140


if __name__ == "__main__":
    main()
