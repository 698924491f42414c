#!/usr/bin/python3
"""A large organisation for the local server: the sample organisation
(its 40 people, groups, partners and history stay as they are) grown to N
people in generated departments, so that anyone can try the client with a
company of ten or a hundred thousand people.

    bigorg.py N [--org FILE] > big_org.json     writes the grown organisation
    localserver.py run --people N --data DIR    serves it without a file

Every generated person logs in with the login id pNNNNNN (p000041 and on)
and the password "velta-people". The names are drawn from common surnames
and given-name characters, always the same for the same N. With N of 2,000
or more one department, 客服中心, holds 900 people: a large department to open.
"""

import argparse
import copy
import json
import random
import sys

PASSWORD = "velta-people"
BIG_DEPARTMENT_ID = "g-dept-service"
BIG_DEPARTMENT_SIZE = 900
PEOPLE_PER_DEPARTMENT = 250

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红建文辉力东宁晨阳雪琳晓峰欣怡佳宇浩然子涵雨轩思博一诺梓萱嘉俊鑫颖慧婷鹏飞志远海波春燕凯翔瑞"
DIVISIONS = ["华东事业部", "华南事业部", "华北事业部", "西南事业部", "西北事业部", "东北事业部", "华中事业部",
             "海外事业部", "产品研发部", "运营支持部"]
UNITS = ["销售", "交付", "技术", "运营", "市场", "质量", "采购", "法务", "行政", "培训", "数据", "安全"]
POSITIONS = ["工程师", "高级工程师", "专员", "主管", "经理", "顾问", "助理", "分析师"]


def grow(org, people, seed=70):
    """A copy of org with generated people added until it holds `people`
    people (its own included); org itself when it already holds as many."""
    have = len(org["users"])
    extra = people - have
    if extra <= 0:
        return org
    grown = copy.deepcopy(org)
    rnd = random.Random("%d:%d" % (seed, people))
    departments = []
    for d, division in enumerate(DIVISIONS):
        departments.append({"id": "g-div-%02d" % d, "name": division, "parentId": None})
    big = extra >= 2000 + BIG_DEPARTMENT_SIZE
    if big:
        departments.append({"id": BIG_DEPARTMENT_ID, "name": "客服中心", "parentId": "g-div-09"})
    units = max(1, (extra - (BIG_DEPARTMENT_SIZE if big else 0)) // PEOPLE_PER_DEPARTMENT)
    for u in range(units):
        division = u % len(DIVISIONS)
        name = "%s%s%d组" % (DIVISIONS[division][:2], UNITS[(u // len(DIVISIONS)) % len(UNITS)],
                             u // (len(DIVISIONS) * len(UNITS)) + 1)
        departments.append({"id": "g-dept-%04d" % u, "name": name, "parentId": "g-div-%02d" % division})
    grown["departments"].extend(departments)
    for n in range(extra):
        number = have + 1 + n
        if big and n < BIG_DEPARTMENT_SIZE:
            department = BIG_DEPARTMENT_ID
        else:
            department = "g-dept-%04d" % (n % units)
        name = rnd.choice(SURNAMES) + rnd.choice(GIVEN) + (rnd.choice(GIVEN) if rnd.random() < 0.7 else "")
        grown["users"].append({
            "id": "g%06d" % number,
            "loginId": "p%06d" % number,
            "password": PASSWORD,
            "name": name,
            "departmentId": department,
            "position": rnd.choice(POSITIONS),
            "sex": rnd.randint(0, 1),
            "mobile": "139%08d" % number,
            "email": "p%06d@example.com" % number,
            "signature": "",
        })
    return grown


def main(argv=None):
    parser = argparse.ArgumentParser(description="The sample organisation grown to N people")
    parser.add_argument("people", type=int)
    parser.add_argument("--org", default=None, help="the organisation to grow (default: sample_org.json)")
    args = parser.parse_args(argv)
    if args.people < 1:
        parser.error("N must be positive")
    import os
    path = args.org or os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample_org.json")
    with open(path, encoding="utf-8") as f:
        org = json.load(f)
    json.dump(grow(org, args.people), sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
