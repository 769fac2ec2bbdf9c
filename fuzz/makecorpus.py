#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (corpus/<target>/) from the test vectors of the
protocol, firmware and service suites. Run from anywhere; rewrites the seeds it owns."""

import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
MAC = bytes.fromhex('001a2b3c4d5e')
IP = bytes.fromhex('c0a80065')


def v1_version(text):
    return (bytes.fromhex('1100') + struct.pack('>H', 10 + len(text)) + MAC + bytes.fromhex('0036')
            + struct.pack('>H', len(text)) + text)


def v2(kind, json, mac=MAC, ip=IP):
    return bytes.fromhex('1001') + mac + ip + bytes([kind]) + struct.pack('>H', len(json)) + json


V1 = {
    'discover-reply': bytes.fromhex('11000008001a2b3c4d5efffe'),
    'discover-reply-version-0x20': bytes.fromhex('21000008001a2b3c4d5efffe'),
    'product-not-0': bytes.fromhex('11010008001a2b3c4d5efffe'),
    'no-type': bytes.fromhex('11000006001a2b3c4d'),
    'other-type': bytes.fromhex('11000008001a2b3c4d5e0099'),
    'version-reply': v1_version(b'ABC-1-27'),
    'version-reply-two-parts': v1_version(b'ABC-27'),
    'version-reply-long-ypid': v1_version(b'Y' * 0x7c + b'-1-27'),
    'version-reply-length-off': v1_version(b'ABC-1-27')[:-1],
    'short': bytes.fromhex('110000'),
}

SCAN = (b'{"Action":"Scan","APName":"lobby","Ipaddr":"192.168.0.101","Mask":"255.255.255.0",'
        b'"Gateway":"192.168.0.1","Dns1":"0.0.0.0","Ssid2g":"guest","WlanKey2g":"",'
        b'"Channel2g":"6","StaNum2g":"3","TxPower2g":"25","Ssid5g":"guest5","WlanKey5g":"secret",'
        b'"Channel5g":36,"StaNum5g":"1","TxPower5g":"25","YPID":"HVC120","Svn":"4567",'
        b'"fmVersion":"V2.1","hardwareVersion":"R1","softModel":"HVAP","ApStatus":"1"}')
APLIST = (b'{"Action":"Scan","ProxyEnabled":"1","ApList":['
          b'{"APMAC":"00:1A:2B:3C:4D:01","APIP":"10.1.0.2","Mask":"255.255.0.0"},'
          b'{"APMAC":"00-1a-2b-3c-4d-02","APIP":"10.1.0.3","Mask":"255.255.0.0"},'
          b'{"APMAC":"001A2B3C4D03","APIP":"10.1.0.4"},'
          b'{"APMAC":"00:1A:2B:3C:4D","APIP":"10.1.0.5"}]}')

V2 = {
    'scan-reply': v2(23, SCAN),
    'relaying-ap': v2(24, b'{"Action":"Scan","YPID":"HVC120"}'),
    'relayed-list': v2(24, APLIST),
    'device-config': v2(23, b'{"Action":"getDeviceCfg","Ssid2g":"a","Channel2g":"11"}'),
    'no-action': v2(23, b'{"APName":"x"}'),
    'action-not-string': v2(23, b'{"Action":7}'),
    'reboot-result': v2(23, b'{"Action":"RebootSystem","Result":"2"}'),
    'quicksetting-result-number': v2(23, b'{"Action":"QuickSetting","Result":1}'),
    'upgrade-result': v2(23, b'{"Action":"RemoteUpgradeFW","Result":"0"}'),
    'address-zero': v2(23, b'{}', ip=bytes(4)),
    'kind-22': v2(22, b'{}'),
    'length-larger': v2(23, b'{}')[:-1],
    'json-array': v2(23, b'["Scan"]'),
    'header-only': v2(23, b'')[:14],
}

MACS = {
    'colons': b'00:1A:2B:3C:4D:5E',
    'dashes-lower': b'00-1a-2b-3c-4d-5e',
    'bare': b'001A2B3C4D5E',
    'five-groups': b'00:1A:2B:3C:4D',
    'mixed': b'001A-2B3C:4D5E',
    'sign': b'+0:1A:2B:3C:4D:5E',
    'bytes': MAC,
}

FIRMWARE = {
    'stable': b'HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel_Stable.web',
    'transition': b'HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.300_20260101_rel_Transition_2.web',
    'negative-transition': b'HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.300_d_rel_Transition_-3.web',
    'import': b'HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel.web',
    'import-blank': b'HVAP_HVC120_EU 2_2G5G_R1_B2_X_V2.1.4567_20260101_rel.web',
    'largest-svn': b'HVAP_HVC120_EU_2G5G_R1_B2_X_V1.4294967295_d_rel_Stable.web',
    'svn-hex': b'HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.0x1F_20260101_rel_Stable.web',
    'non-ascii': 'HVAP_HVC120_EÜ_2G5G_R1_B2_X_V2.1.7_20260101_rel_Stable.web'.encode(),
}

AC = {
    'success': b'{"success": true}',
    'success-among-others': b'{"error": "", "success": true}',
    'success-text': b'{"success": "true"}',
    'success-false': b'{"success": false}',
    'empty-object': b'{}',
    'array': b'[{"success": true}]',
    'plain': b'OK',
    'echoed-request': b'{"success": true, "cloudac_passwd": "x", "cloudac_host": "ac.example"}',
}

TELNET = {
    'string-1': b'{"telnet_enabled": "1"}',
    'number-0': b'{"telnet_enabled": 0}',
    'word': b'{"telnet_enabled": "on"}',
    'not-json': b'telnet_enabled=1',
    'boolean': b'{"telnet_enabled": true}',
    'fraction': b'{"telnet_enabled": 1.5}',
    'escaped-key': b'{"telnet\\u005fenabled": "1"}',
}


PROFILE = {
    'shipped': open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources',
                                 'resource', 'info.ini'), 'rb').read(),
    'english': b'Language=1\n',
    'channels-repeated-and-word': b'Channel2G=6,1,6,x\n',
    'channels-5g': b'Channel5G=165,36\n',
    'copyright-commas': b'AC_SERVICE=2\nCopyRight=Pellwick, Inc., 2026\n',
    'copyright-quoted': b'AC_SERVICE=1\nCopyRight="Pellwick, Inc., 2026"\n',
    'defaults': b'ManagementPassword=s3cret\nAcHost=ac.example.org\nDiscoveryRepeats=2\n',
    'empty-defaults': b'ManagementPassword=\nAcHost=\nDiscoveryRepeats=-3\n',
    'section': b'[General]\nLanguage=1\n[Other]\nChannel2G=1\n',
}


def sequence(*records):
    """Datagram sequence of the datagram target: channel byte, 16-bit length, datagram."""
    out = b''
    for channel, datagram in records:
        out += bytes([channel]) + struct.pack('>H', len(datagram)) + datagram
    return out


DATAGRAM = {
    'scan-then-config': sequence((0, V2['scan-reply']), (0, V2['device-config'])),
    'relay-then-direct': sequence((0, V2['relayed-list']),
                                  (0, v2(23, b'{"Action":"Scan"}',
                                         mac=bytes.fromhex('001a2b3c4d01')))),
    'relaying-ap-twice': sequence((0, V2['relaying-ap']), (0, V2['relaying-ap'])),
    'action-replies': sequence((0, V2['reboot-result']), (0, V2['upgrade-result']),
                               (0, V2['action-not-string'])),
    'version1': sequence((1, V1['discover-reply']), (3, V1['version-reply']),
                         (5, V1['version-reply-two-parts']), (7, V1['short'])),
    'mixed': sequence((1, V1['discover-reply']), (0, V2['scan-reply']), (0, V2['kind-22'])),
}

SITE_COMMAND_HEAD = b'{"v":1,"type":"command","id":"ops-1","issued":"2026-12-13T18:20:00.000Z",'
SITECOMMAND = {
    'reboot': SITE_COMMAND_HEAD + b'"op":"reboot","targets":["00:1A:2B:3C:4D:5E","00:1A:2B:3C:4D:5F"]}',
    'upgrade-single': SITE_COMMAND_HEAD
    + b'"op":"upgrade","scope":"single","targets":["00:1A:2B:3C:4D:5E"]}',
    'led': SITE_COMMAND_HEAD + b'"op":"led","led":"twinkle","targets":["00:1A:2B:3C:4D:5E"]}',
    'settings': SITE_COMMAND_HEAD + b'"op":"settings","targets":["00:1A:2B:3C:4D:5E"],'
    b'"settings":{"APName":"lobby","Channel2g":"6","WlanKey5g":""}}',
    'password': SITE_COMMAND_HEAD
    + b'"op":"password","newPassword":"n3w","targets":["00:1A:2B:3C:4D:5E"]}',
    'reboot-schedule': SITE_COMMAND_HEAD + b'"op":"reboot-schedule","targets":["00:1A:2B:3C:4D:5E"],'
    b'"schedule":{"mode":"weekly","weekdays":34,"hour":3,"minute":45,"everyHours":""}}',
    'ac': SITE_COMMAND_HEAD + b'"op":"ac","targets":["00:1A:2B:3C:4D:5E"],"ac":{"server":"cloud",'
    b'"cancel":false,"host":"ac.example","port":"8443","user":"u","secret":"s"}}',
    'version-2': b'{"v":2,"type":"command","id":"ops-1"}',
    'unknown-op': SITE_COMMAND_HEAD + b'"op":"format","targets":["00:1A:2B:3C:4D:5E"]}',
    'lower-case-mac': SITE_COMMAND_HEAD + b'"op":"reset","targets":["00:1a:2b:3c:4d:5e"]}',
    'id-with-level': b'{"v":1,"type":"command","id":"a/#","op":"reset"}',
    'nested-arrays': b'{"v":1,"type":"command","id":"x","targets":[[[[[]]]]]}',
}


def write(target, seeds):
    directory = os.path.join(ROOT, target)
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(data)


write('v1reply', V1)
write('v2reply', V2)
write('datagram', DATAGRAM)
write('mac', MACS)
write('firmwarename', FIRMWARE)
write('acreply', AC)
write('telnetanswer', TELNET)
write('productprofile', PROFILE)
write('sitecommand', SITECOMMAND)
