<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AgentConfig</name>
    <message>
        <source>The agent configuration %1 cannot be read.</source>
        <translation>无法读取代理配置 %1。</translation>
    </message>
    <message>
        <source>The agent configuration %1 may be read by other users; allow its owner alone (chmod 600 %1).</source>
        <translation>代理配置 %1 可被其他用户读取；请只允许其所有者访问（chmod 600 %1）。</translation>
    </message>
    <message>
        <source>The agent configuration %1 is not a valid INI file.</source>
        <translation>代理配置 %1 不是有效的 INI 文件。</translation>
    </message>
    <message>
        <source>The agent configuration %1 lacks %2.</source>
        <translation>代理配置 %1 缺少 %2。</translation>
    </message>
    <message>
        <source>The broker port in %1 is not a port number.</source>
        <translation>%1 中的代理服务器端口不是有效端口号。</translation>
    </message>
    <message>
        <source>The topic prefix in %1 is not valid.</source>
        <translation>%1 中的主题前缀无效。</translation>
    </message>
    <message>
        <source>The site name in %1 is not valid: 1 to 32 characters of a-z, 0-9 and -.</source>
        <translation>%1 中的站点名称无效：应为 1 到 32 个 a-z、0-9 和 - 字符。</translation>
    </message>
    <message>
        <source>The file %1 named in %2 cannot be read.</source>
        <translation>无法读取 %2 中指定的文件 %1。</translation>
    </message>
</context>
<context>
    <name>ApFilter</name>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Update offered</source>
        <translation>可升级</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>IP repeated</source>
        <translation>IP重复</translation>
    </message>
    <message>
        <source>Other segment</source>
        <translation>不同网段</translation>
    </message>
    <message>
        <source>Not answering</source>
        <translation>无应答</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>掉线</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>已恢复</translation>
    </message>
</context>
<context>
    <name>ApTexts</name>
    <message>
        <source>busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>IP repeated</source>
        <translation>IP重复</translation>
    </message>
    <message>
        <source>different segment</source>
        <translation>不同网段</translation>
    </message>
    <message>
        <source>update offered</source>
        <translation>可升级</translation>
    </message>
    <message>
        <source>multiple</source>
        <translation>可批量操作</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>being restarted</source>
        <translation>正在重启</translation>
    </message>
    <message>
        <source>being restored</source>
        <translation>正在恢复出厂设置</translation>
    </message>
    <message>
        <source>being upgraded</source>
        <translation>正在升级</translation>
    </message>
    <message>
        <source>success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>password error</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>operation failed</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP冲突</translation>
    </message>
    <message>
        <source>timeout</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>result %1</source>
        <translation>结果 %1</translation>
    </message>
    <message>
        <source>IP change</source>
        <translation>修改IP</translation>
    </message>
    <message>
        <source>password change</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>quick setting</source>
        <translation>快速设置</translation>
    </message>
    <message>
        <source>refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>reboot</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>factory reset</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>upgrade</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>AC registration</source>
        <translation>AC注册</translation>
    </message>
    <message>
        <source>LED state</source>
        <translation>LED状态</translation>
    </message>
    <message>
        <source>action %1</source>
        <translation>操作 %1</translation>
    </message>
    <message>
        <source>queued</source>
        <translation>排队中</translation>
    </message>
    <message>
        <source>request sent</source>
        <translation>已发送请求</translation>
    </message>
    <message>
        <source>download started</source>
        <translation>开始下载</translation>
    </message>
    <message>
        <source>downloading</source>
        <translation>下载中</translation>
    </message>
    <message>
        <source>downloading %1%</source>
        <translation>下载中 %1%</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>已下载</translation>
    </message>
    <message>
        <source>flashing</source>
        <translation>正在写入固件</translation>
    </message>
    <message>
        <source>rebooting</source>
        <translation>正在重启</translation>
    </message>
    <message>
        <source>back</source>
        <translation>已重新上线</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>被拒绝</translation>
    </message>
    <message>
        <source>no download began</source>
        <translation>未开始下载</translation>
    </message>
    <message>
        <source>download stalled</source>
        <translation>下载停滞</translation>
    </message>
    <message>
        <source>download failed</source>
        <translation>下载失败</translation>
    </message>
    <message>
        <source>download too slow</source>
        <translation>下载过慢</translation>
    </message>
    <message>
        <source>MD5 mismatch reported</source>
        <translation>报告 MD5 不匹配</translation>
    </message>
    <message>
        <source>did not restart</source>
        <translation>未重启</translation>
    </message>
    <message>
        <source>never came back</source>
        <translation>未重新上线</translation>
    </message>
    <message>
        <source>came back with the old revision</source>
        <translation>重新上线但仍为旧版本</translation>
    </message>
    <message>
        <source>new revision not confirmed in time</source>
        <translation>未能及时确认新版本</translation>
    </message>
    <message>
        <source>failed (%1): %2</source>
        <translation>失败（%1）：%2</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>失败：%1</translation>
    </message>
</context>
<context>
    <name>ChangePwdDialog</name>
    <message>
        <source>Change Password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>Original Password</source>
        <translation>原密码</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ConfigDiff</name>
    <message>
        <source>added</source>
        <translation>新增</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
</context>
<context>
    <name>InstanceLock</name>
    <message>
        <source>Process %1 holds the lock.</source>
        <translation>进程 %1 持有该锁。</translation>
    </message>
    <message>
        <source>Process %1 (%2) holds the lock.</source>
        <translation>进程 %1（%2）持有该锁。</translation>
    </message>
    <message>
        <source>Port %1 is in use by process %2 (%3) of user %4.</source>
        <translation>端口 %1 正被用户 %4 的进程 %2（%3）占用。</translation>
    </message>
    <message>
        <source>Port %1 is in use by user %2.</source>
        <translation>端口 %1 正被用户 %2 占用。</translation>
    </message>
    <message>
        <source>Port %1 is in use by another program.</source>
        <translation>端口 %1 正被其他程序占用。</translation>
    </message>
</context>
<context>
    <name>NeighbourTable</name>
    <message>
        <source>This batch addresses %1 APs directly, but the system&apos;s neighbour table holds at most %2 entries (%3). Requests beyond it may be dropped by the system and those APs end with a time-out. Raise the limit, for example: sysctl -w %3=%4</source>
        <translation>本批次直接访问 %1 个AP，但系统的邻居表最多只能容纳 %2 个条目（%3）。超出的请求可能被系统丢弃，这些AP将以超时结束。请提高该上限，例如：sysctl -w %3=%4</translation>
    </message>
    <message>
        <source>The system&apos;s neighbour table overflowed %1 time(s) during this batch: requests to some APs were dropped (%2).</source>
        <translation>本批次期间系统的邻居表溢出了 %1 次：发往部分AP的请求被丢弃（%2）。</translation>
    </message>
</context>
<context>
    <name>OperationHistory</name>
    <message>
        <source>The operation history needs Qt&apos;s SQLite driver (Debian: libqt5sql5-sqlite).</source>
        <translation>操作记录需要 Qt 的 SQLite 驱动（Debian：libqt5sql5-sqlite）。</translation>
    </message>
    <message>
        <source>The folder of the operation history %1 cannot be created.</source>
        <translation>无法创建操作记录的文件夹 %1。</translation>
    </message>
    <message>
        <source>The operation history %1 cannot be opened: %2</source>
        <translation>无法打开操作记录 %1：%2</translation>
    </message>
    <message>
        <source>it cannot be read as a database (%1)</source>
        <translation>无法作为数据库读取（%1）</translation>
    </message>
    <message>
        <source>it is damaged (%1)</source>
        <translation>文件已损坏（%1）</translation>
    </message>
    <message>
        <source>its version cannot be read (%1)</source>
        <translation>无法读取其版本（%1）</translation>
    </message>
    <message>
        <source>a newer version of the program wrote it (history version %1, this program reads up to %2)</source>
        <translation>由更新版本的程序写入（记录版本 %1，本程序最高支持 %2）</translation>
    </message>
    <message>
        <source>it is a database of another program</source>
        <translation>这是其他程序的数据库</translation>
    </message>
    <message>
        <source>The operation history %1 cannot be used (%2) and cannot be set aside.</source>
        <translation>操作记录 %1 无法使用（%2），也无法另存备份。</translation>
    </message>
    <message>
        <source>The operation history %1 could not be used: %2. It was kept as %3 and a new history was started.</source>
        <translation>操作记录 %1 无法使用：%2。已保留为 %3，并新建了操作记录。</translation>
    </message>
    <message>
        <source>The operation history %1 cannot be written: %2</source>
        <translation>无法写入操作记录 %1：%2</translation>
    </message>
    <message>
        <source>no answer yet</source>
        <translation>尚无应答</translation>
    </message>
    <message>
        <source>sent (no answer awaited)</source>
        <translation>已发送（不等待应答）</translation>
    </message>
    <message>
        <source>window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>command line</source>
        <translation>命令行</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作号</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Started from</source>
        <translation>发起方式</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Answered at</source>
        <translation>应答时间</translation>
    </message>
    <message>
        <source>not sent</source>
        <translation>未发送</translation>
    </message>
    <message>
        <source>waiting to be sent</source>
        <translation>等待发送</translation>
    </message>
    <message>
        <source>sent, answer awaited</source>
        <translation>已发送，等待应答</translation>
    </message>
    <message>
        <source>answered</source>
        <translation>已应答</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>未及时应答</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>忙碌</translation>
    </message>
    <message>
        <source>not in normal condition</source>
        <translation>不在正常状态</translation>
    </message>
    <message>
        <source>no update offered</source>
        <translation>无可用更新</translation>
    </message>
    <message>
        <source>no fitting firmware</source>
        <translation>无匹配的固件</translation>
    </message>
    <message>
        <source>not in the AP list</source>
        <translation>不在 AP 列表中</translation>
    </message>
    <message>
        <source>running</source>
        <translation>进行中</translation>
    </message>
    <message>
        <source>ended</source>
        <translation>已结束</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>已中断</translation>
    </message>
    <message>
        <source>AP state</source>
        <translation>AP 状态</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>Operation state</source>
        <translation>操作状态</translation>
    </message>
    <message>
        <source>The operation history %1 cannot be created: %2</source>
        <translation>无法创建操作记录 %1：%2</translation>
    </message>
    <message>
        <source>The operation history %1 is readable by others and cannot be made private: %2</source>
        <translation>操作记录 %1 可被他人读取，且无法设为仅本人可读：%2</translation>
    </message>
    <message>
        <source>scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>before operation</source>
        <translation>操作前</translation>
    </message>
    <message>
        <source>after operation</source>
        <translation>操作后</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>New Password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Original Password</source>
        <translation>原密码</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>星期六</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>星期日</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>2G SSID wireless password</source>
        <translation>2.4G 无线密码</translation>
    </message>
    <message>
        <source>5G SSID wireless password</source>
        <translation>5G 无线密码</translation>
    </message>
    <message>
        <source>SSID is empty to indicate that SSID is not modified</source>
        <translation>SSID 为空表示不修改 SSID</translation>
    </message>
    <message>
        <source>Ip address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>AC Host address</source>
        <translation>AC主机地址</translation>
    </message>
    <message>
        <source>AC Port</source>
        <translation>AC端口</translation>
    </message>
    <message>
        <source>AC User</source>
        <translation>AC用户名</translation>
    </message>
    <message>
        <source>Operation password</source>
        <translation>操作密码</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC地址</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP名称</translation>
    </message>
    <message>
        <source>Manage Password</source>
        <translation>管理密码</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Wireless Settings</source>
        <translation>无线设置</translation>
    </message>
    <message>
        <source>SSID</source>
        <translation>SSID</translation>
    </message>
    <message>
        <source>Wireless Password</source>
        <translation>无线密码</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>Tx Power</source>
        <translation>发射功率</translation>
    </message>
    <message>
        <source>AC Host IP Address</source>
        <translation>AC主机IP地址</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Operation Password</source>
        <translation>操作密码</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>注册</translation>
    </message>
    <message>
        <source>Cancellation</source>
        <translation>注销</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source> is not valid ip address</source>
        <translation> 不是有效的IP地址</translation>
    </message>
    <message>
        <source> can only contain Chinese, English, digital and the following special character: !@#^&amp;*()+_-={}[]|:.?</source>
        <translation> 只能包含中文、英文、数字及以下特殊字符：!@#^&amp;*()+_-={}[]|:.?</translation>
    </message>
    <message>
        <source> maximum length cannot exceed 32 bits</source>
        <translation> 长度不能超过 32 字节</translation>
    </message>
    <message>
        <source> front and rear ends can&apos;t not be space character</source>
        <translation> 首尾不能是空格</translation>
    </message>
    <message>
        <source> can&apos;t not be angle of characters and Chinese characters</source>
        <translation> 不能包含全角字符和中文字符</translation>
    </message>
    <message>
        <source> can&apos;t not be space ~$%&quot;&lt;&gt;`\;&apos;,/ character</source>
        <translation> 不能包含空格及 ~$%&quot;&lt;&gt;`\;&apos;,/ 字符</translation>
    </message>
    <message>
        <source> can&apos;t less than eight</source>
        <translation> 不能少于八位</translation>
    </message>
    <message>
        <source> can not be null or empty</source>
        <translation> 不能为空</translation>
    </message>
    <message>
        <source>Do you give up this amendment?</source>
        <translation>是否放弃本次修改？</translation>
    </message>
    <message>
        <source>Manage password can not be null or empty</source>
        <translation>管理密码不能为空</translation>
    </message>
    <message>
        <source>%1 is Null.</source>
        <translation>%1为空。</translation>
    </message>
    <message>
        <source>%1 is not valid.</source>
        <translation>%1无效。</translation>
    </message>
    <message>
        <source>The %1 wireless password was cleared: that network becomes open to everyone. Apply anyway?</source>
        <translation>%1 无线密码已被清空：该网络将对所有人开放。仍要应用吗？</translation>
    </message>
</context>
<context>
    <name>SiteCommandLedger</name>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
</context>
<context>
    <name>SiteDatabase</name>
    <message>
        <source>The site&apos;s files need Qt&apos;s SQLite driver (Debian: libqt5sql5-sqlite).</source>
        <translation>站点文件需要 Qt 的 SQLite 驱动（Debian：libqt5sql5-sqlite）。</translation>
    </message>
    <message>
        <source>The folder of %1 cannot be created.</source>
        <translation>无法创建 %1 所在的文件夹。</translation>
    </message>
    <message>
        <source>%1 cannot be created: %2</source>
        <translation>无法创建 %1：%2</translation>
    </message>
    <message>
        <source>%1 cannot be made private: %2</source>
        <translation>无法将 %1 设为仅所有者可访问：%2</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>%1 cannot be used: %2</source>
        <translation>无法使用 %1：%2</translation>
    </message>
</context>
<context>
    <name>SiteProtocol</name>
    <message>
        <source>The message is too large.</source>
        <translation>消息过大。</translation>
    </message>
    <message>
        <source>The message is not a JSON object.</source>
        <translation>消息不是 JSON 对象。</translation>
    </message>
    <message>
        <source>The message has a version this program does not know.</source>
        <translation>消息的版本本程序无法识别。</translation>
    </message>
    <message>
        <source>A member of the message has the wrong type.</source>
        <translation>消息的某个字段类型错误。</translation>
    </message>
    <message>
        <source>The message has a member this program does not know.</source>
        <translation>消息包含本程序无法识别的字段。</translation>
    </message>
    <message>
        <source>The message lacks a member.</source>
        <translation>消息缺少字段。</translation>
    </message>
    <message>
        <source>A member of the message has an invalid value.</source>
        <translation>消息的某个字段值无效。</translation>
    </message>
    <message>
        <source>The command id is invalid.</source>
        <translation>命令 ID 无效。</translation>
    </message>
    <message>
        <source>A MAC address is invalid.</source>
        <translation>某个 MAC 地址无效。</translation>
    </message>
    <message>
        <source>The site does not know the operation.</source>
        <translation>站点不支持该操作。</translation>
    </message>
    <message numerus="yes">
        <source>The command names more than %n AP(s).</source>
        <translation>
            <numerusform>命令指定的 AP 超过 %n 个。</numerusform>
        </translation>
    </message>
    <message>
        <source>The command is too old (or dated in the future) to be run.</source>
        <translation>命令过旧（或日期在未来），无法执行。</translation>
    </message>
    <message>
        <source>The site found no AP to send the request to.</source>
        <translation>站点没有找到可发送请求的 AP。</translation>
    </message>
</context>
<context>
    <name>SiteSpool</name>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
</context>
<context>
    <name>TableExport</name>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
</context>
<context>
    <name>TableExportDialog</name>
    <message>
        <source>CSV for spreadsheets (*.csv)</source>
        <translation>电子表格 CSV (*.csv)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
</context>
<context>
    <name>baseDialog</name>
    <message>
        <source>Close window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>base_setting</name>
    <message>
        <source>Base Settings</source>
        <translation>基本设置</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC地址</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP名称</translation>
    </message>
    <message>
        <source>Manage Password</source>
        <translation>管理密码</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Wireless Settings</source>
        <translation>无线设置</translation>
    </message>
    <message>
        <source>2.4G</source>
        <translation>2.4G</translation>
    </message>
    <message>
        <source>5G</source>
        <translation>5G</translation>
    </message>
    <message>
        <source> SSID</source>
        <translation> SSID</translation>
    </message>
    <message>
        <source>Wireless Password</source>
        <translation>无线密码</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>Tx Power</source>
        <translation>发射功率</translation>
    </message>
    <message>
        <source> Channel</source>
        <translation> 信道</translation>
    </message>
    <message>
        <source>AC Host IP Address</source>
        <translation>AC主机IP地址</translation>
    </message>
    <message>
        <source>AC Port</source>
        <translation>AC端口</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Operation Password</source>
        <translation>操作密码</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>注册</translation>
    </message>
    <message>
        <source>Cancellation</source>
        <translation>注销</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>halvard-cli</name>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Svn</source>
        <translation>Svn</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>固件</translation>
    </message>
    <message>
        <source>Condition</source>
        <translation>操作条件</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message numerus="yes">
        <source>%n AP(s)</source>
        <translation>
            <numerusform>%n 个AP</numerusform>
        </translation>
    </message>
    <message>
        <source>Not a MAC address: %1</source>
        <translation>不是有效的MAC地址：%1</translation>
    </message>
    <message>
        <source>Missing arguments; see &apos;halvard-cli help&apos;.</source>
        <translation>缺少参数；请参阅 &apos;halvard-cli help&apos;。</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>多余的参数：%1</translation>
    </message>
    <message>
        <source>LED state must be normal, twinkle, off or 1 to 3: %1</source>
        <translation>LED状态必须是 normal、twinkle、off 或 1 到 3：%1</translation>
    </message>
    <message>
        <source>&apos;set&apos; needs at least one MAC and one key=value setting.</source>
        <translation>&apos;set&apos; 至少需要一个MAC和一项 key=value 设置。</translation>
    </message>
    <message>
        <source>&apos;ip&apos; takes a MAC and the new address.</source>
        <translation>&apos;ip&apos; 需要一个MAC和新的地址。</translation>
    </message>
    <message>
        <source>&apos;telnet&apos; takes query, open or close and the AP&apos;s address.</source>
        <translation>&apos;telnet&apos; 需要 query、open 或 close 以及AP的地址。</translation>
    </message>
    <message>
        <source>Unknown telnet action: %1</source>
        <translation>未知的 telnet 操作：%1</translation>
    </message>
    <message>
        <source>Option %1 needs a value.</source>
        <translation>选项 %1 需要一个值。</translation>
    </message>
    <message>
        <source>Unknown operation kind: %1 (ip-change, password, settings, reboot, reset, upgrade, ac, led)</source>
        <translation>未知的操作类型：%1（ip-change、password、settings、reboot、reset、upgrade、ac、led）</translation>
    </message>
    <message>
        <source>Unknown outcome: %1 (success, password-error, failed, ip-conflict, timeout, not-awaited, pending)</source>
        <translation>未知的结果：%1（success、password-error、failed、ip-conflict、timeout、not-awaited、pending）</translation>
    </message>
    <message>
        <source>Not a port number: %1</source>
        <translation>不是有效的端口号：%1</translation>
    </message>
    <message>
        <source>Unknown option: %1</source>
        <translation>未知选项：%1</translation>
    </message>
    <message>
        <source>Unknown command: %1</source>
        <translation>未知命令：%1</translation>
    </message>
    <message>
        <source>No command given; see &apos;halvard-cli help&apos;.</source>
        <translation>未指定命令；请参阅 &apos;halvard-cli help&apos;。</translation>
    </message>
    <message>
        <source>success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>operation failed</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>timeout</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>telnet is on</source>
        <translation>Telnet 已开启</translation>
    </message>
    <message>
        <source>telnet is off</source>
        <translation>Telnet 已关闭</translation>
    </message>
    <message>
        <source>telnet state unknown</source>
        <translation>Telnet 状态未知</translation>
    </message>
    <message>
        <source>No operation recorded yet (%1).</source>
        <translation>尚无操作记录（%1）。</translation>
    </message>
    <message>
        <source>Program folder</source>
        <translation>程序文件夹</translation>
    </message>
    <message>
        <source>Firmware web server</source>
        <translation>固件Web服务器</translation>
    </message>
    <message>
        <source>Node.js</source>
        <translation>Node.js</translation>
    </message>
    <message>
        <source>Firmware library</source>
        <translation>固件库</translation>
    </message>
    <message>
        <source>Product profile</source>
        <translation>产品配置文件</translation>
    </message>
    <message>
        <source>Translations</source>
        <translation>翻译文件</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Web server state</source>
        <translation>Web服务器状态</translation>
    </message>
    <message>
        <source>User data</source>
        <translation>用户数据</translation>
    </message>
    <message>
        <source>  (MISSING)</source>
        <translation>  （缺失）</translation>
    </message>
    <message>
        <source>  (not yet created)</source>
        <translation>  （尚未创建）</translation>
    </message>
    <message>
        <source>Discovery repeats must be 0 to 10: %1</source>
        <translation>发现请求重复次数必须为 0 到 10：%1</translation>
    </message>
    <message>
        <source>Usage: halvard-cli [options] COMMAND [arguments]

Commands (all but telnet run the two-phase scan first, about 35 s):
  scan                         list the APs found, rated
  reboot MAC...                reboot APs
  reset MAC...                 restore factory settings
  led normal|twinkle|off MAC...  set the LED state
  set MAC... KEY=VALUE...      quick settings (Ipaddr, Gateway, Dns1, APName,
                               Ssid2g, WlanKey2g, Channel2g, TxPower2g, Ssid5g, ...)
  password NEW MAC...          change the management password
  ip MAC ADDRESS               change an AP&apos;s IP address
  upgrade MAC...               upgrade firmware from the local web server
  telnet query|open|close ADDRESS  the AP&apos;s telnet service, over MQTT
  history                      operations done so far, newest first, with each
                               AP&apos;s outcome (filters: --mac, --kind, --outcome)
  paths                        where the programs find their files and keep yours

Options:
  -p, --password TEXT   management password (default: the device default)
  --json, --csv         scan and history output format (default: a table)
  -o, --output FILE     scan, history: write FILE (CSV in UTF-8 with a byte order
                        mark, or JSON for a .json name or --json)
  --mac MAC, --kind KIND, --outcome OUTCOME   history filters
  --app-dir DIR         where webserver/ (firmware library) lives
  --broker-port PORT    MQTT port for telnet (default 1883)
  --discovery-repeats N send the scan&apos;s discovery requests N more times
                        while listening, for LANs that lose datagrams (0-10)
  -q, --quiet           no progress line
  -v, --verbose         the tool&apos;s debug log on standard error

Exit status: 0 when every AP succeeded, 1 when any failed or timed out,
2 for bad usage or an unusable network.
</source>
        <translation>用法：halvard-cli [选项] COMMAND [参数]

命令（除 telnet 外，都先进行两阶段扫描，约 35 秒）：
  scan                         列出找到的AP及其评估
  reboot MAC...                重启AP
  reset MAC...                 恢复出厂设置
  led normal|twinkle|off MAC...  设置LED状态
  set MAC... KEY=VALUE...      快速设置（Ipaddr、Gateway、Dns1、APName、
                               Ssid2g、WlanKey2g、Channel2g、TxPower2g、Ssid5g 等）
  password NEW MAC...          修改管理密码
  ip MAC ADDRESS               修改AP的IP地址
  upgrade MAC...               从本机Web服务器升级固件
  telnet query|open|close ADDRESS  通过 MQTT 查询或切换AP的 Telnet 服务
  history                      已执行的操作，最新的在前，附每个
                               AP的结果（筛选：--mac、--kind、--outcome）
  paths                        程序读取自身文件和保存用户文件的位置

选项：
  -p, --password TEXT   管理密码（默认：设备出厂密码）
  --json, --csv         扫描和记录的输出格式（默认：表格）
  -o, --output FILE     扫描、记录：写入 FILE（带字节顺序标记的
                        UTF-8 CSV；文件名为 .json 或指定 --json 时为 JSON）
  --mac MAC, --kind KIND, --outcome OUTCOME   记录筛选条件
  --app-dir DIR         webserver/（固件库）所在位置
  --broker-port PORT    telnet 使用的 MQTT 端口（默认 1883）
  --discovery-repeats N 在监听期间把扫描的发现请求再发送 N 次，
                        用于会丢失数据报的局域网（0-10）
  -q, --quiet           不显示进度行
  -v, --verbose         在标准错误输出上显示调试日志

退出状态：所有AP均成功时为 0，有任一失败或超时时为 1，
用法错误或网络不可用时为 2。
</translation>
    </message>
    <message>
        <source>Unknown setting, or a number setting without a number: %1</source>
        <translation>未知的设置，或数字设置的值不是数字：%1</translation>
    </message>
    <message>
        <source>%1 needs a whole number above 0: %2</source>
        <translation>%1 需要大于 0 的整数：%2</translation>
    </message>
    <message>
        <source>Not an address and port: %1 (PORT or ADDRESS:PORT)</source>
        <translation>不是地址和端口：%1（PORT 或 ADDRESS:PORT）</translation>
    </message>
    <message>
        <source>
Watching:
  watch                 discovery rounds until interrupted; one line for each AP
                        that goes down, comes back or appears (--json: one JSON
                        object per line)
  --interval SECONDS    from one round to the next (default 60, at least 35)
  --down-after N        rounds an AP may miss before it is down (default 3)
  --metrics [ADDRESS:]PORT  Prometheus metrics at /metrics (127.0.0.1 unless an
                        address is given)
</source>
        <translation>
监视：
  watch                 持续进行发现轮次直到中断；每个掉线、恢复或新出现的 AP
                        输出一行（--json：每行一个 JSON 对象）
  --interval SECONDS    两轮之间的间隔（默认 60，至少 35）
  --down-after N        AP 连续错过多少轮后视为掉线（默认 3）
  --metrics [ADDRESS:]PORT  在 /metrics 提供 Prometheus 指标（未指定地址时为
                        127.0.0.1）
</translation>
    </message>
    <message>
        <source>down</source>
        <translation>掉线</translation>
    </message>
    <message>
        <source>back after %1 s</source>
        <translation>%1 秒后恢复</translation>
    </message>
    <message>
        <source>new</source>
        <translation>新出现</translation>
    </message>
    <message>
        <source>(under maintenance)</source>
        <translation>（维护中）</translation>
    </message>
    <message>
        <source>&apos;config log&apos; takes a MAC; &apos;config diff&apos; a MAC and optionally two snapshot numbers.</source>
        <translation>&apos;config log&apos; 需要一个 MAC；&apos;config diff&apos; 需要一个 MAC，并可选两个快照编号。</translation>
    </message>
    <message>
        <source>Not a snapshot number: %1</source>
        <translation>不是快照编号：%1</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>快照</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Cause</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Changed outside the tool</source>
        <translation>在本工具之外被修改</translation>
    </message>
    <message>
        <source>Changed members</source>
        <translation>变化的项</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>(first)</source>
        <translation>（首个）</translation>
    </message>
    <message numerus="yes">
        <source>Only %n configuration(s) of %1 kept: nothing to compare.</source>
        <translation>
            <numerusform>%1 只保存了 %n 个配置：无可比较。</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 has no snapshot %2 (see &apos;halvard-cli config log %1&apos;).</source>
        <translation>%1 没有快照 %2（参见 &apos;halvard-cli config log %1&apos;）。</translation>
    </message>
    <message>
        <source>%1: snapshot %2 to %3</source>
        <translation>%1：快照 %2 到 %3</translation>
    </message>
    <message>
        <source>No member differs.</source>
        <translation>没有不同的项。</translation>
    </message>
    <message>
        <source>Member</source>
        <translation>项</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>变化</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>之前</translation>
    </message>
    <message>
        <source>After</source>
        <translation>之后</translation>
    </message>
    <message>
        <source>No configuration kept yet (%1).</source>
        <translation>尚未保存任何配置（%1）。</translation>
    </message>
    <message>
        <source>No configuration of %1 kept yet.</source>
        <translation>尚未保存 %1 的配置。</translation>
    </message>
    <message>
        <source>
Configurations kept of each AP (every scan and operation keeps what changed):
  config log MAC               the AP&apos;s snapshots, newest first: time, cause
                               (scan, before or after an operation), changed
                               outside the tool, members changed
  config diff MAC [FROM TO]    what changed between two snapshots (default:
                               the last two); --json for scripts
  --show-secrets               show wireless keys instead of ********
</source>
        <translation>
每个AP保存的配置（每次扫描和操作都会保存发生的变化）：
  config log MAC               该AP的配置快照，最新的在前：时间、原因
                               （扫描、操作前或操作后）、是否在本工具之外
                               被修改、变化的项
  config diff MAC [FROM TO]    两个快照之间的变化（默认：最后两个）；
                               --json 供脚本使用
  --show-secrets               显示无线密钥，而不是 ********
</translation>
    </message>
    <message>
        <source>  --notify              the alerts (not under maintenance) as desktop notifications
                        too, for the APs and models chosen in the settings
</source>
        <translation>  --notify              同时以桌面通知发出告警（维护中的除外），
                        仅限设置中选定的 AP 和型号
</translation>
    </message>
    <message>
        <source>&apos;config baseline set&apos; takes --model MODEL --from MAC [--members A,B,...].</source>
        <translation>&apos;config baseline set&apos; 需要 --model MODEL --from MAC [--members A,B,...]。</translation>
    </message>
    <message>
        <source>Unknown config command: %1 (log, diff, baseline, drift)</source>
        <translation>未知的 config 命令：%1（log、diff、baseline、drift）</translation>
    </message>
    <message>
        <source>%1 has no member %2.</source>
        <translation>%1 没有 %2 项。</translation>
    </message>
    <message>
        <source>%1 is of model %2, not %3.</source>
        <translation>%1 的型号是 %2，不是 %3。</translation>
    </message>
    <message>
        <source>The baseline could not be written.</source>
        <translation>无法写入基准配置。</translation>
    </message>
    <message>
        <source>Baseline of %1 (kind %2) set from %3: %4</source>
        <translation>已从 %3 设置 %1（类型 %2）的基准配置：%4</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Set at</source>
        <translation>设置时间</translation>
    </message>
    <message>
        <source>From</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>Baseline</source>
        <translation>基准</translation>
    </message>
    <message>
        <source>Actual</source>
        <translation>实际</translation>
    </message>
    <message numerus="yes">
        <source>%n AP(s) drifted</source>
        <translation>
            <numerusform>%n 个AP偏离基准</numerusform>
        </translation>
    </message>
    <message>
        <source>  config baseline set --model MODEL --from MAC [--members A,B,...]
                               what the APs of that AP&apos;s model (kind and
                               soft model) are meant to have, from its newest
                               snapshot (default: SSIDs, channels, powers)
  config baseline show         the baselines with their values
  config drift                 the APs whose newest snapshot differs from
                               their model&apos;s baseline (exit status 1 if any)
</source>
        <translation>  config baseline set --model MODEL --from MAC [--members A,B,...]
                               该AP所属型号（类型和软件型号）的AP应有的配置，
                               取自其最新快照（默认：SSID、信道、发射功率）
  config baseline show         显示基准配置及其值
  config drift                 最新快照与其型号基准配置不一致的AP
                               （如有，退出状态为 1）
</translation>
    </message>
    <message>
        <source>&apos;maintenance&apos; takes on or off and MACs, or nothing to list.</source>
        <translation>'maintenance' 需要 on 或 off 加 MAC，不带参数则列出。</translation>
    </message>
    <message>
        <source>  maintenance [on|off MAC...]  lists, or sets, the APs under maintenance:
                        the watch follows them but raises no alert
</source>
        <translation>  maintenance [on|off MAC...]  列出或设置处于维护中的 AP：监视会跟踪它们，
                        但不发出告警
</translation>
    </message>
</context>
<context>
    <name>historyDialog</name>
    <message>
        <source>Operation History</source>
        <translation>操作记录</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>显示：</translation>
    </message>
    <message>
        <source>Only this AP</source>
        <translation>仅此AP</translation>
    </message>
    <message>
        <source>Only this kind of operation</source>
        <translation>仅此类操作</translation>
    </message>
    <message>
        <source>Only this outcome</source>
        <translation>仅此结果</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>导出CSV...</translation>
    </message>
</context>
<context>
    <name>lightControllerDialog</name>
    <message>
        <source>Light Controller</source>
        <translation>LED定位</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>     Click &quot;Twinkle&quot; button to open position detection, AP light begins to slow flash;Click the &quot;Lighting Form&quot; button to stop the flash and restore the normal state;Click &quot;Close&quot; button AP lamp out.</source>
        <translation>     点击“闪烁”按钮开启定位，AP指示灯开始慢闪；点击“常亮”按钮停止闪烁，恢复正常状态；点击“关闭”按钮，AP指示灯熄灭。</translation>
    </message>
    <message>
        <source>The AP&apos;s LED flashes slowly, so that the AP can be found.</source>
        <translation>AP指示灯慢闪，便于找到该AP。</translation>
    </message>
    <message>
        <source>Twinkle</source>
        <translation>闪烁</translation>
    </message>
    <message>
        <source>The AP&apos;s LED lights as normal again.</source>
        <translation>AP指示灯恢复正常显示。</translation>
    </message>
    <message>
        <source>Lighting Form</source>
        <translation>常亮</translation>
    </message>
    <message>
        <source>Switches the AP&apos;s LED off.</source>
        <translation>关闭AP指示灯。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Runs one site&apos;s APs for consoles over MQTT.</source>
        <translation>通过 MQTT 为控制台管理一个站点的 AP。</translation>
    </message>
    <message>
        <source>The agent configuration file (default: %1).</source>
        <translation>代理配置文件（默认：%1）。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be made.</source>
        <translation>无法创建文件夹 %1。</translation>
    </message>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation>网卡初始化失败，请检查！</translation>
    </message>
</context>
<context>
    <name>mainWindow</name>
    <message>
        <source>Access Point Manager</source>
        <translation>AP管理工具</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Check All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>LED Check</source>
        <translation>LED定位</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Reboot Schedule</source>
        <translation>定时重启</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Upload Firmware</source>
        <translation>上传固件</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>升级固件</translation>
    </message>
</context>
<context>
    <name>norvik::regist::AcRegistrationWait</name>
    <message>
        <source>The AC registration got no answer in time.</source>
        <translation>AC注册未在规定时间内得到应答。</translation>
    </message>
</context>
<context>
    <name>norvik::regist::AlertNotifier</name>
    <message>
        <source>%1 is down</source>
        <translation>%1 已离线</translation>
    </message>
    <message>
        <source>%1 is back</source>
        <translation>%1 已恢复</translation>
    </message>
    <message>
        <source>New AP: %1</source>
        <translation>新 AP：%1</translation>
    </message>
    <message numerus="yes">
        <source>%n APs down</source>
        <translation>
            <numerusform>%n 个 AP 已离线</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n APs back</source>
        <translation>
            <numerusform>%n 个 AP 已恢复</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new APs</source>
        <translation>
            <numerusform>%n 个新 AP</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n APs down on %1</source>
        <translation>
            <numerusform>%1 上 %n 个 AP 已离线</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n APs back on %1</source>
        <translation>
            <numerusform>%1 上 %n 个 AP 已恢复</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new APs on %1</source>
        <translation>
            <numerusform>%1 上有 %n 个新 AP</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>另有 %n 个</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>norvik::regist::AlertTray</name>
    <message>
        <source>No system tray: alerts appear here.</source>
        <translation>没有系统托盘：告警显示在此处。</translation>
    </message>
    <message>
        <source>No desktop notification service: alerts appear here.</source>
        <translation>没有桌面通知服务：告警显示在此处。</translation>
    </message>
    <message>
        <source>Show window</source>
        <translation>显示窗口</translation>
    </message>
    <message>
        <source>Watch</source>
        <translation>监视</translation>
    </message>
    <message>
        <source>Close to the tray</source>
        <translation>关闭时最小化到托盘</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message numerus="yes">
        <source>%n AP(s) down</source>
        <translation>
            <numerusform>%n 个 AP 已离线</numerusform>
        </translation>
    </message>
    <message>
        <source>Every AP answers</source>
        <translation>所有 AP 均有应答</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApFilterBar</name>
    <message>
        <source>Filter</source>
        <translation>筛选</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Name, IP, MAC, version</source>
        <translation>名称、IP、MAC、版本</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApListTools</name>
    <message>
        <source>Operations are not recorded: %1</source>
        <translation>操作未被记录：%1</translation>
    </message>
    <message>
        <source>No operation history is kept.</source>
        <translation>未保存操作记录。</translation>
    </message>
    <message>
        <source>Export AP list...</source>
        <translation>导出AP列表...</translation>
    </message>
    <message>
        <source>Operation history...</source>
        <translation>操作记录...</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApQuery</name>
    <message>
        <source>No AP was detected!</source>
        <translation>未检测到AP！</translation>
    </message>
    <message>
        <source>Please scan the equipment first</source>
        <translation>请先扫描设备</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApRegistry</name>
    <message>
        <source>Operation success</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>Overtime</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApTableFiltering</name>
    <message>
        <source>Check box</source>
        <translation>复选框</translation>
    </message>
    <message>
        <source>Reset columns</source>
        <translation>重置列</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApTableModel</name>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>Operation timeout!</source>
        <translation>操作超时！</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>Password error!</source>
        <translation>密码错误！</translation>
    </message>
    <message>
        <source>IP conflict!</source>
        <translation>IP冲突！</translation>
    </message>
    <message>
        <source>Being restarted</source>
        <translation>正在重启</translation>
    </message>
    <message>
        <source>Being restored</source>
        <translation>正在恢复出厂设置</translation>
    </message>
    <message>
        <source>Being upgraded</source>
        <translation>正在升级</translation>
    </message>
    <message>
        <source>Off(IP Repeated)</source>
        <translation>离线(IP重复)</translation>
    </message>
    <message>
        <source>Off(Different Segments)</source>
        <translation>离线(不同网段)</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>升级固件</translation>
    </message>
    <message>
        <source>%1, %2, %3, %4</source>
        <translation>%1，%2，%3，%4</translation>
    </message>
    <message>
        <source>Lights Control Location</source>
        <translation>LED定位</translation>
    </message>
    <message>
        <source>Lights Control Location waits until the AP is idle</source>
        <translation>AP 空闲后才能进行灯光控制定位</translation>
    </message>
    <message>
        <source>Check %1</source>
        <translation>选择 %1</translation>
    </message>
    <message>
        <source>Link to %1</source>
        <translation>链接到 %1</translation>
    </message>
    <message>
        <source>Button, %1</source>
        <translation>按钮，%1</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP名称</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>客户端</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>固件</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>硬件</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>SSID 2.4G</source>
        <translation>SSID 2.4G</translation>
    </message>
    <message>
        <source>SSID 5G</source>
        <translation>SSID 5G</translation>
    </message>
    <message>
        <source>Channel 2.4G</source>
        <translation>信道 2.4G</translation>
    </message>
    <message>
        <source>Channel 5G</source>
        <translation>信道 5G</translation>
    </message>
    <message>
        <source>Clients 2.4G</source>
        <translation>客户端 2.4G</translation>
    </message>
    <message>
        <source>Clients 5G</source>
        <translation>客户端 5G</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>gone since %1</source>
        <translation>自 %1 起离线</translation>
    </message>
    <message>
        <source>Last seen</source>
        <translation>最后在线</translation>
    </message>
    <message>
        <source>Up since</source>
        <translation>在线起始</translation>
    </message>
</context>
<context>
    <name>norvik::regist::Application</name>
    <message>
        <source>There&apos;s already a program running!</source>
        <translation>程序已在运行！</translation>
    </message>
</context>
<context>
    <name>norvik::regist::BaseDialog</name>
    <message>
        <source>Confirmation</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>norvik::regist::BaseSettingWidget</name>
    <message>
        <source>2.4G SSID</source>
        <translation>2.4G SSID</translation>
    </message>
    <message>
        <source>2.4G Wireless Password</source>
        <translation>2.4G 无线密码</translation>
    </message>
    <message>
        <source>2.4G Channel</source>
        <translation>2.4G 信道</translation>
    </message>
    <message>
        <source>2.4G Tx Power</source>
        <translation>2.4G 发射功率</translation>
    </message>
    <message>
        <source>5G SSID</source>
        <translation>5G SSID</translation>
    </message>
    <message>
        <source>5G Wireless Password</source>
        <translation>5G 无线密码</translation>
    </message>
    <message>
        <source>5G Channel</source>
        <translation>5G 信道</translation>
    </message>
    <message>
        <source>5G Tx Power</source>
        <translation>5G 发射功率</translation>
    </message>
</context>
<context>
    <name>norvik::regist::BatchCommands</name>
    <message>
        <source>Please do the batch operation first!</source>
        <translation>请先进行批量操作！</translation>
    </message>
    <message>
        <source>Don&apos;t have chosen device to set!</source>
        <translation>未选择要设置的设备！</translation>
    </message>
    <message>
        <source>Apply Success!</source>
        <translation>应用成功！</translation>
    </message>
    <message>
        <source>Are you sure to reboot the devices?</source>
        <translation>确定要重启这些设备吗？</translation>
    </message>
    <message>
        <source>Are you sure this device to restore the factory?</source>
        <translation>确定要将此设备恢复出厂设置吗？</translation>
    </message>
    <message>
        <source>There is no selection of AP that needs to be upgraded!</source>
        <translation>所选AP中没有需要升级的！</translation>
    </message>
    <message>
        <source>Are you sure the devices to update firmware?</source>
        <translation>确定要升级这些设备的固件吗？</translation>
    </message>
    <message>
        <source>There is no selection of AP that need to restart at a time</source>
        <translation>未选择需要定时重启的AP</translation>
    </message>
    <message>
        <source>Upload File</source>
        <translation>上传文件</translation>
    </message>
    <message>
        <source>The file upload Success!</source>
        <translation>文件上传成功！</translation>
    </message>
    <message>
        <source>Are you sure this device to update firmware?</source>
        <translation>确定要升级此设备的固件吗？</translation>
    </message>
    <message>
        <source>No firmware files available for upgrade!</source>
        <translation>没有可用于升级的固件文件！</translation>
    </message>
    <message>
        <source>Please check correct firmware to upgrade.</source>
        <translation>请选择正确的固件进行升级。</translation>
    </message>
    <message>
        <source>Checked APs hidden by the filter: %1. They will receive this command too. Go on?</source>
        <translation>被筛选隐藏的已勾选AP：%1 个。它们也将收到此命令。是否继续？</translation>
    </message>
</context>
<context>
    <name>norvik::regist::BatchSummary</name>
    <message>
        <source>Batch %1: %2 of %3 APs succeeded.</source>
        <translation>批量%1：%3 个AP中 %2 个成功。</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>Batch %1: sent to %2 APs that do not answer it; no result is awaited.</source>
        <translation>批量%1：已发送至 %2 个不应答此操作的AP，不等待结果。</translation>
    </message>
    <message>
        <source>Batch %1: no AP was sent the request.</source>
        <translation>批量%1：未向任何AP发送请求。</translation>
    </message>
    <message>
        <source>not sent (no update offered or no fitting firmware)</source>
        <translation>未发送（不可升级或无匹配固件）</translation>
    </message>
    <message>
        <source>not sent (busy or not in normal condition)</source>
        <translation>未发送（忙碌或非正常状态）</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ConfigurationOperations</name>
    <message>
        <source>No actionable AP selected!</source>
        <translation>未选择可操作的AP！</translation>
    </message>
    <message>
        <source>The AP that is selected don&apos;t support this operation!</source>
        <translation>所选AP不支持此操作！</translation>
    </message>
    <message>
        <source>The IP address already exists!</source>
        <translation>该IP地址已存在！</translation>
    </message>
    <message>
        <source>The IP address has not changed!</source>
        <translation>IP地址未改变！</translation>
    </message>
</context>
<context>
    <name>norvik::regist::FirmwareManager</name>
    <message>
        <source>The file format is incorrect!</source>
        <translation>文件格式不正确！</translation>
    </message>
    <message>
        <source>The file upload failed!</source>
        <translation>文件上传失败！</translation>
    </message>
</context>
<context>
    <name>norvik::regist::FleetMetrics</name>
    <message>
        <source>The metrics cannot listen on %1 port %2: %3</source>
        <translation>指标服务无法在 %1 端口 %2 上监听：%3</translation>
    </message>
</context>
<context>
    <name>norvik::regist::HistoryDialog</name>
    <message>
        <source>History file: %1</source>
        <translation>记录文件：%1</translation>
    </message>
    <message>
        <source>All APs</source>
        <translation>全部AP</translation>
    </message>
    <message>
        <source>All operations</source>
        <translation>全部操作</translation>
    </message>
    <message>
        <source>All outcomes</source>
        <translation>全部结果</translation>
    </message>
</context>
<context>
    <name>norvik::regist::MainWidget</name>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation>网卡初始化失败，请检查！</translation>
    </message>
    <message>
        <source>Scanning: waiting for answers, %1 s left</source>
        <translation>正在扫描：等待应答，剩余 %1 秒</translation>
    </message>
    <message>
        <source>Scanning: APs behind relaying APs, %1 s left</source>
        <translation>正在扫描：中继AP后的AP，剩余 %1 秒</translation>
    </message>
    <message>
        <source>version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Access points</source>
        <translation>AP列表</translation>
    </message>
    <message>
        <source>No AP answered the scan. Usual causes: another program holds the management ports (UDP 41985-41998), a firewall drops the answers, or the APs are on another network adapter.</source>
        <translation>没有AP应答扫描。常见原因：其他程序占用了管理端口（UDP 41985-41998），防火墙丢弃了应答，或AP连接在另一个网卡上。</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>E-Mail: %1</source>
        <translation>电子邮箱：%1</translation>
    </message>
    <message>
        <source>Locate the current AP</source>
        <translation>定位当前AP</translation>
    </message>
    <message>
        <source>Update the current AP&apos;s firmware</source>
        <translation>升级当前AP的固件</translation>
    </message>
    <message>
        <source>Space checks the current row, Enter shows it in the settings panel, %1 locates its AP by its LED, %2 updates its firmware.</source>
        <translation>空格键勾选当前行，回车键在设置面板中显示该行，%1 通过LED定位该行的AP，%2 升级其固件。</translation>
    </message>
</context>
<context>
    <name>norvik::regist::NetworkInterfacesManager</name>
    <message>
        <source>Send message failed! Please check the network adapter.</source>
        <translation>发送消息失败！请检查网卡。</translation>
    </message>
    <message>
        <source>There are two or more network cards, please turn off and keep one.</source>
        <translation>存在两个或更多网卡，请关闭其他网卡，只保留一个。</translation>
    </message>
</context>
<context>
    <name>norvik::regist::RebootScheduleDialog</name>
    <message>
        <source>Please enter the reciprocal hour (1-240).</source>
        <translation>请输入倒计时小时数（1-240）。</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ShortcutsQueryWidget</name>
    <message>
        <source>A total of find: </source>
        <translation>共找到 </translation>
    </message>
    <message>
        <source> AP</source>
        <translation> 个AP</translation>
    </message>
</context>
<context>
    <name>norvik::regist::TelnetSetting</name>
    <message>
        <source>Successful operation!</source>
        <translation>操作成功！</translation>
    </message>
    <message>
        <source>Operation failed!</source>
        <translation>操作失败！</translation>
    </message>
    <message>
        <source>Operation timeout!</source>
        <translation>操作超时！</translation>
    </message>
    <message>
        <source>Telnet Opened!</source>
        <translation>Telnet 已开启！</translation>
    </message>
    <message>
        <source>Telnet Closed!</source>
        <translation>Telnet 已关闭！</translation>
    </message>
    <message>
        <source>Unkown error!</source>
        <translation>未知错误！</translation>
    </message>
    <message>
        <source>No valid IP was selected</source>
        <translation>未选择有效的IP</translation>
    </message>
</context>
<context>
    <name>norvik::regist::WatchControl</name>
    <message>
        <source>Watch</source>
        <translation>监视</translation>
    </message>
    <message>
        <source>Looks for the APs in the background and marks those that stop answering</source>
        <translation>在后台持续查找 AP，并标记不再应答的 AP</translation>
    </message>
</context>
<context>
    <name>norvik::regist::WebProcess</name>
    <message>
        <source>Port %1 is in use by another program, so the firmware web server cannot start. Close that program and start again.</source>
        <translation>端口 %1 已被其他程序占用，固件Web服务器无法启动。请关闭该程序后重新启动。</translation>
    </message>
    <message>
        <source>The firmware web server did not start on port %1.</source>
        <translation>固件Web服务器未能在端口 %1 上启动。</translation>
    </message>
    <message>
        <source>The firmware web server on port %1 cannot stay up: it is restarted after a pause, and firmware upgrades fail until it stays up.</source>
        <translation>端口 %1 上的固件Web服务器无法持续运行：它会在暂停后重新启动，在其稳定运行之前固件升级将失败。</translation>
    </message>
</context>
<context>
    <name>norvik::regist::cli::CliSession</name>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation>网卡初始化失败，请检查！</translation>
    </message>
    <message>
        <source>The operation is not recorded in the history: %1</source>
        <translation>该操作未记入操作记录：%1</translation>
    </message>
    <message>
        <source>Scanning: %1 of %2 s, %3 AP(s) rated</source>
        <translation>正在扫描：%1/%2 秒，已评估 %3 个AP</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>未找到</translation>
    </message>
    <message>
        <source>skipped (busy, or not in a condition for this operation)</source>
        <translation>已跳过（忙碌，或当前不可进行此操作）</translation>
    </message>
    <message>
        <source>No firmware files available for upgrade!</source>
        <translation>没有可用于升级的固件文件！</translation>
    </message>
    <message>
        <source>There is no selection of AP that needs to be upgraded!</source>
        <translation>所选AP中没有需要升级的！</translation>
    </message>
    <message>
        <source>sent; no answer (not awaited for this kind of AP)</source>
        <translation>已发送；无应答（此类AP不等待应答）</translation>
    </message>
    <message>
        <source>The configurations read are not kept in the history: %1</source>
        <translation>读取到的配置未保存到操作记录中：%1</translation>
    </message>
</context>
<context>
    <name>norvik::regist::cli::WatchCommand</name>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation>网卡初始化失败，请检查！</translation>
    </message>
    <message>
        <source>Watching: a discovery round every %1 s; an AP is down after %2 rounds without an answer. Ctrl+C ends it.</source>
        <translation>监视中：每 %1 秒一轮发现；AP 连续 %2 轮无应答即视为掉线。按 Ctrl+C 结束。</translation>
    </message>
    <message>
        <source>Round %1: %2 AP(s) answered, %3 new</source>
        <translation>第 %1 轮：%2 个 AP 应答，%3 个新出现</translation>
    </message>
    <message>
        <source>No desktop notification service on the session bus: the alerts follow here.</source>
        <translation>会话总线上没有桌面通知服务：告警将在此处输出。</translation>
    </message>
</context>
<context>
    <name>rebootScheduleDialog</name>
    <message>
        <source>Reboot Schedule</source>
        <translation>定时重启</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>schedule time</source>
        <translation>定时</translation>
    </message>
    <message>
        <source>disable</source>
        <translation>禁用</translation>
    </message>
    <message>
        <source>reciprocal hour</source>
        <translation>倒计时</translation>
    </message>
    <message>
        <source>week</source>
        <translation>星期</translation>
    </message>
    <message>
        <source>time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>(hour:minute)</source>
        <translation>（时:分）</translation>
    </message>
    <message>
        <source>Hours between two reboots, 1 to 240.</source>
        <translation>两次重启之间的小时数，1 到 240。</translation>
    </message>
    <message>
        <source>(hour,range:1-240)</source>
        <translation>（小时，范围：1-240）</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>shortcuts_query_widget</name>
    <message>
        <source>Query</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>Find AP</source>
        <translation>查找AP</translation>
    </message>
    <message>
        <source>Please enter the keyword for the query AP</source>
        <translation>请输入要查询AP的关键字</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
</context>
<context>
    <name>telnet_setting</name>
    <message>
        <source>Telnet Setting</source>
        <translation>Telnet 设置</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>Address of the AP whose telnet service is switched</source>
        <translation>要切换 Telnet 服务的AP地址</translation>
    </message>
    <message>
        <source>Asks whether telnet is on.</source>
        <translation>查询 Telnet 是否开启。</translation>
    </message>
    <message>
        <source>Query</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Switches telnet on.</source>
        <translation>开启 Telnet。</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Switches telnet off.</source>
        <translation>关闭 Telnet。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
</TS>
