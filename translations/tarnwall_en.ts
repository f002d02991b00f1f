<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ActivityChart</name>
    <message>
        <source>应用</source>
        <translation>Apps</translation>
    </message>
    <message>
        <source>网站</source>
        <translation>Websites</translation>
    </message>
    <message>
        <source>今天</source>
        <translation>Today</translation>
    </message>
</context>
<context>
    <name>ActivityView</name>
    <message>
        <source>还没有拦截记录</source>
        <translation>Nothing Blocked Yet</translation>
    </message>
    <message>
        <source>网站被拦截、应用被关闭时，这里按天统计次数。</source>
        <translation>Blocked websites and closed apps are counted here by day.</translation>
    </message>
    <message>
        <source>近 7 天最常尝试</source>
        <translation>Most Tried in 7 Days</translation>
    </message>
    <message>
        <source>最近记录</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>最近 %1 天的拦截</source>
        <translation>Blocked in the Last %1 Days</translation>
    </message>
    <message>
        <source>记录文件无法读取：%1</source>
        <translation>The activity file cannot be read: %1</translation>
    </message>
    <message>
        <source>共 %1 次</source>
        <translation>%1 in total</translation>
    </message>
    <message>
        <source>%1  %2 次%3</source>
        <translation>%1: %2%3</translation>
    </message>
    <message>
        <source>（应用）</source>
        <translation> (app)</translation>
    </message>
    <message>
        <source>这一周没有拦截</source>
        <translation>Nothing blocked this week</translation>
    </message>
    <message>
        <source>关闭了 %1</source>
        <translation>Closed %1</translation>
    </message>
    <message>
        <source>拦截了 %1</source>
        <translation>Blocked %1</translation>
    </message>
</context>
<context>
    <name>AddSitePrompt</name>
    <message>
        <source>添加网站</source>
        <translation>Add Website</translation>
    </message>
    <message>
        <source>输入要屏蔽的网站域名。</source>
        <translation>Enter the domain of the website to block.</translation>
    </message>
    <message>
        <source>例如 youtube.com</source>
        <translation>For example youtube.com</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
</context>
<context>
    <name>AgentStatus</name>
    <message>
        <source>后台代理：运行中，由 systemd 保持运行</source>
        <translation>Background agent: running, kept running by systemd</translation>
    </message>
    <message>
        <source>后台代理：运行中（独立进程，未使用 systemd）</source>
        <translation>Background agent: running (own process, without systemd)</translation>
    </message>
    <message>
        <source>后台代理：未运行，退出 Tarnwall 后屏蔽将停止</source>
        <translation>Background agent: not running, blocking stops when Tarnwall quits</translation>
    </message>
</context>
<context>
    <name>AppDelegate</name>
    <message>
        <source>退出 Tarnwall</source>
        <translation>Quit Tarnwall</translation>
    </message>
    <message>
        <source>请输入设置密码以退出软件。</source>
        <translation>Enter the settings password to quit.</translation>
    </message>
    <message>
        <source>锁定期间不能退出</source>
        <translation>Cannot Quit During a Lock</translation>
    </message>
    <message>
        <source>当前锁定仍在进行中，请等待锁定结束后再退出 Tarnwall。</source>
        <translation>A lock is in progress. Wait until it ends to quit Tarnwall.</translation>
    </message>
    <message>
        <source>好</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AppSettingsView</name>
    <message>
        <source>Tarnwall 设置</source>
        <translation>Tarnwall Settings</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>立即</source>
        <translation>No delay</translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 小时 %2 分钟</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>取消锁定等待时间</source>
        <translation>Unlock Delay</translation>
    </message>
    <message>
        <source>设置密码</source>
        <translation>Set Password</translation>
    </message>
    <message>
        <source>当前密码</source>
        <translation>Current password</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>确认密码</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>移除密码</source>
        <translation>Remove Password</translation>
    </message>
    <message>
        <source>设置后，取消锁定、暂停/关闭屏蔽和退出软件都需要输入密码。</source>
        <translation>Once set, the password is needed to cancel a lock, pause or turn off blocking, and quit.</translation>
    </message>
    <message>
        <source>关闭无法拦截的浏览器</source>
        <translation>Close Unblockable Browsers</translation>
    </message>
    <message>
        <source>锁定之外也关闭无法拦截的浏览器</source>
        <translation>Close unblockable browsers outside locks too</translation>
    </message>
    <message>
        <source>Tarnwall 无法连接的浏览器会在通知 10 秒后关闭，下次打开时恢复标签页。锁定期间总会关闭；关掉此开关后，锁定之外只通知、不关闭。</source>
        <translation>Browsers Tarnwall cannot connect to are closed 10 seconds after a notification, and reopen with their tabs. During a lock they are always closed; with this switch off, outside a lock you are only notified.</translation>
    </message>
    <message>
        <source>锁定进行中，当前等待时间暂时不能修改。解锁后才可调整。</source>
        <translation>A lock is in progress: the delay can be changed once it ends.</translation>
    </message>
    <message>
        <source>锁定中点击暂停后，会弹出等待窗并倒计时，到时后才会解除。设为 0 表示立即解除。</source>
        <translation>Cancelling a lock opens a countdown, and the lock ends when it runs out. Set to 0 to end it at once.</translation>
    </message>
    <message>
        <source>已启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>新密码</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>更新密码</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>当前密码不正确。</source>
        <translation>The current password is wrong.</translation>
    </message>
    <message>
        <source>密码至少需要 4 个字符。</source>
        <translation>The password needs at least 4 characters.</translation>
    </message>
    <message>
        <source>两次输入的密码不一致。</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message>
        <source>密码未能保存，请重试。</source>
        <translation>The password could not be saved. Try again.</translation>
    </message>
    <message>
        <source>密码已保存。</source>
        <translation>Password saved.</translation>
    </message>
    <message>
        <source>密码未能移除，请重试。</source>
        <translation>The password could not be removed. Try again.</translation>
    </message>
    <message>
        <source>密码已移除。</source>
        <translation>Password removed.</translation>
    </message>
    <message>
        <source>设置密码</source>
        <comment>heading: the password that guards the settings</comment>
        <translation>Settings Password</translation>
    </message>
</context>
<context>
    <name>AppViewModel</name>
    <message>
        <source>每日锁定</source>
        <translation>Daily Lock</translation>
    </message>
    <message>
        <source>屏蔽已开启</source>
        <translation>Blocking On</translation>
    </message>
    <message>
        <source>屏蔽已关闭</source>
        <translation>Blocking Off</translation>
    </message>
    <message>
        <source>已暂停至 %1</source>
        <translation>Paused until %1</translation>
    </message>
    <message>
        <source>已请求取消锁定，将于 %1 解除</source>
        <translation>Unlock requested, the lock ends at %1</translation>
    </message>
    <message>
        <source>计划锁定中：%1，至 %2</source>
        <translation>Scheduled lock: %1, until %2</translation>
    </message>
    <message>
        <source>配置文件无法读取，正在执行上次成功读取的配置</source>
        <translation>The settings file cannot be read; the last readable version is in force</translation>
    </message>
    <message>
        <source>配置文件无法读取，也没有上次成功读取的配置</source>
        <translation>The settings file cannot be read, and no earlier version is available</translation>
    </message>
    <message>
        <source>已在屏蔽列表中</source>
        <translation>Already in the block list</translation>
    </message>
    <message numerus="yes">
        <source>辅助功能模式下当前监控 %n 个域名</source>
        <translation>
            <numerusform>Watching %n domain</numerusform>
            <numerusform>Watching %n domains</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ApplicationClosingReport</name>
    <message>
        <source>已关闭“%1”</source>
        <translation>Closed &quot;%1&quot;</translation>
    </message>
    <message>
        <source>屏蔽生效期间不能使用这个应用。</source>
        <translation>This app cannot be used while blocking is on.</translation>
    </message>
</context>
<context>
    <name>ApplicationPicker</name>
    <message>
        <source>添加应用</source>
        <translation>Add App</translation>
    </message>
    <message>
        <source>选择要屏蔽的应用。屏蔽生效时，它会被自动关闭。</source>
        <translation>Choose an app to block. It is closed whenever blocking is on.</translation>
    </message>
    <message>
        <source>搜索应用</source>
        <translation>Search apps</translation>
    </message>
    <message>
        <source>已在屏蔽列表中</source>
        <translation>Already in the block list</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
</context>
<context>
    <name>ApplicationRules</name>
    <message>
        <source>不能屏蔽 Tarnwall 自身</source>
        <translation>Tarnwall cannot block itself</translation>
    </message>
    <message>
        <source>浏览器里的网站请在“网站”页屏蔽，浏览器本身不能屏蔽</source>
        <translation>Block websites on the Websites tab; a browser itself cannot be blocked</translation>
    </message>
    <message>
        <source>这是桌面或系统的组成部分，不能屏蔽</source>
        <translation>This is part of the desktop or system and cannot be blocked</translation>
    </message>
    <message>
        <source>找不到这个应用启动的程序，无法屏蔽</source>
        <translation>The program this app starts was not found, so it cannot be blocked</translation>
    </message>
</context>
<context>
    <name>AppsCommand</name>
    <message>
        <source>已在屏蔽列表中</source>
        <translation>already in the block list</translation>
    </message>
    <message>
        <source>锁定中不能减少屏蔽应用</source>
        <translation>blocked apps cannot be removed during a lock</translation>
    </message>
</context>
<context>
    <name>BlockPage</name>
    <message>
        <source>zh-CN</source>
        <comment>the page&apos;s language tag</comment>
        <translation>en</translation>
    </message>
    <message>
        <source>已被 Tarnwall 屏蔽</source>
        <translation>Blocked by Tarnwall</translation>
    </message>
    <message>
        <source>当前网址命中规则：%1</source>
        <translation>This address matches the rule %1</translation>
    </message>
</context>
<context>
    <name>BlockingSwitch</name>
    <message>
        <source>关闭屏蔽</source>
        <translation>Turn Off Blocking</translation>
    </message>
    <message>
        <source>请输入设置密码以关闭屏蔽。</source>
        <translation>Enter the settings password to turn off blocking.</translation>
    </message>
    <message>
        <source>暂停屏蔽</source>
        <translation>Pause Blocking</translation>
    </message>
    <message>
        <source>请输入设置密码以暂停屏蔽。</source>
        <translation>Enter the settings password to pause blocking.</translation>
    </message>
    <message>
        <source>开启屏蔽</source>
        <translation>Turn On Blocking</translation>
    </message>
    <message>
        <source>计划锁定中，请在主窗口的计划页关闭或调整计划</source>
        <translation>A schedule is locking: turn it off or change it on the Schedules tab of the main window</translation>
    </message>
    <message>
        <source>锁定中，请在主窗口取消锁定</source>
        <translation>Locked: cancel the lock in the main window</translation>
    </message>
</context>
<context>
    <name>BrowserConnector</name>
    <message>
        <source>Firefox 只从系统文件夹加载 Tarnwall 的扩展：请安装 tarnwall 软件包，或在 Tarnwall 设置的浏览器部分点 Firefox ESR 的“连接”（需要一次管理员授权），两者都为这台电脑的所有用户连接 Firefox ESR</source>
        <translation>Firefox loads Tarnwall&apos;s extension only from a system folder: install the tarnwall package, or click Connect beside Firefox ESR in the Browsers section of Tarnwall&apos;s settings (asks for administrator approval once). Either connects Firefox ESR for every user of this computer</translation>
    </message>
    <message>
        <source>Firefox ESR 为所有用户连接：卸载 tarnwall 软件包即可断开；从源代码构建时，以管理员身份删除 Firefox 系统文件夹里的那两个文件</source>
        <translation>Firefox ESR is connected for every user: remove the tarnwall package to disconnect it; for a build from source, delete the two files in Firefox&apos;s system folders as administrator</translation>
    </message>
</context>
<context>
    <name>BrowserState</name>
    <message>
        <source>未安装</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <source>扩展已在浏览器中被移除，浏览器不会自动重新安装它</source>
        <translation>The extension was removed in the browser, which will not install it again by itself</translation>
    </message>
    <message>
        <source>已通过扩展连接（无痕窗口需在浏览器的扩展程序页面允许）</source>
        <translation>Connected through the extension (allow it in private windows on the browser&apos;s extensions page)</translation>
    </message>
    <message>
        <source>已通过调试开关连接</source>
        <translation>Connected through the debugging switch</translation>
    </message>
    <message>
        <source>正在运行，重启浏览器后通过扩展连接</source>
        <translation>Running, connects through the extension after a restart</translation>
    </message>
    <message>
        <source>正在运行，未连接</source>
        <translation>Running, not connected</translation>
    </message>
    <message>
        <source>未运行，启动后通过扩展连接</source>
        <translation>Not running, connects through the extension when started</translation>
    </message>
    <message>
        <source>未运行，未连接</source>
        <translation>Not running, not connected</translation>
    </message>
    <message>
        <source>已通过扩展连接</source>
        <translation>Connected through the extension</translation>
    </message>
    <message>
        <source>%1。%2</source>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>无痕窗口未拦截：请在浏览器的扩展程序页面允许 Tarnwall 在无痕模式下运行</source>
        <translation>Private windows not blocked: allow Tarnwall in incognito on the browser&apos;s extensions page</translation>
    </message>
    <message>
        <source>隐私窗口未拦截：请在 Firefox 的附加组件页面允许 Tarnwall 在隐私窗口中运行</source>
        <translation>Private windows not blocked: allow Tarnwall to run in private windows on Firefox&apos;s add-ons page</translation>
    </message>
    <message>
        <source>访客窗口未拦截：开启严格模式后锁定期间会被关闭</source>
        <translation>Guest windows not blocked: strict mode closes them during a lock</translation>
    </message>
    <message>
        <source>启动浏览器或新建用户资料时带的被屏蔽网址会先显示约 0.2 秒再转到拦截页：开启严格模式可避免</source>
        <translation>A blocked address opened as the browser or a new profile starts shows for about 0.2 s before the block page: strict mode prevents this</translation>
    </message>
</context>
<context>
    <name>BrowsersSection</name>
    <message>
        <source>浏览器</source>
        <translation>Browsers</translation>
    </message>
    <message>
        <source>连接后重启一次浏览器即可生效。Chromium 系列浏览器无需管理员权限；Firefox ESR 需要一次管理员授权（安装了 tarnwall 软件包时已经连接）。若要在无痕窗口中也拦截，请在浏览器的扩展程序页面允许 Tarnwall 在无痕模式下运行。</source>
        <translation>After connecting, restart the browser once. Chromium-based browsers need no administrator rights; Firefox ESR asks for administrator approval once (the tarnwall package already connects it). To block in private windows too, allow Tarnwall in private mode on the browser&apos;s extensions page.</translation>
    </message>
    <message>
        <source>没有找到支持的浏览器（Chromium、Google Chrome、Microsoft Edge、Brave、Opera、Firefox ESR）</source>
        <translation>No supported browser was found (Chromium, Google Chrome, Microsoft Edge, Brave, Opera, Firefox ESR)</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Unavailable</translation>
    </message>
    <message>
        <source>%1 已连接，重启一次浏览器后生效。</source>
        <translation>%1 is connected. Restart the browser once for it to take effect.</translation>
    </message>
    <message>
        <source>%1 连接失败：%2</source>
        <translation>%1 could not be connected: %2</translation>
    </message>
    <message>
        <source>连接 Firefox ESR</source>
        <translation>Connect Firefox ESR</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Firefox ESR 连接失败：%1</source>
        <translation>Firefox ESR could not be connected: %1</translation>
    </message>
    <message>
        <source>Firefox ESR 已连接，重启一次 Firefox 后生效。</source>
        <translation>Firefox ESR is connected. Restart Firefox once for it to take effect.</translation>
    </message>
    <message>
        <source>已取消：没有得到管理员授权，什么都没有改变。</source>
        <translation>Cancelled: without administrator approval nothing was changed.</translation>
    </message>
    <message>
        <source>Firefox ESR 连接失败：无法运行 %1（需要 pkexec）</source>
        <translation>Firefox ESR could not be connected: %1 cannot run (needs pkexec)</translation>
    </message>
    <message>
        <source>正在等待管理员授权……</source>
        <translation>Waiting for administrator approval…</translation>
    </message>
</context>
<context>
    <name>FirefoxSystemSetup</name>
    <message>
        <source>Firefox ESR 只从系统文件夹加载 Tarnwall 的扩展。接下来会请你输入管理员密码，然后只复制两个文件：把扩展放进 /usr/share/mozilla/extensions/，把助手程序的说明文件放进 /usr/lib/mozilla/native-messaging-hosts/。这台电脑上所有用户的 Firefox ESR 都会加载它，重启一次 Firefox 后生效。</source>
        <translation>Firefox ESR loads Tarnwall&apos;s extension only from a system folder. You will be asked for an administrator password, and then only two files are copied: the extension into /usr/share/mozilla/extensions/ and the helper&apos;s manifest into /usr/lib/mozilla/native-messaging-hosts/. Firefox ESR loads it for every user of this computer after one restart.</translation>
    </message>
    <message>
        <source>找不到 Firefox 扩展（%1）</source>
        <translation>The Firefox extension was not found (%1)</translation>
    </message>
    <message>
        <source>找不到助手程序（TarnwallBrowserHost）</source>
        <translation>The helper program was not found (TarnwallBrowserHost)</translation>
    </message>
    <message>
        <source>找不到安装程序（%1）</source>
        <translation>The installer was not found (%1)</translation>
    </message>
</context>
<context>
    <name>FocusTab</name>
    <message>
        <source>网站</source>
        <translation>Websites</translation>
    </message>
    <message>
        <source>计划</source>
        <translation>Schedules</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apps</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Activity</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>退出 Tarnwall</source>
        <translation>Quit Tarnwall</translation>
    </message>
</context>
<context>
    <name>MenuBarContent</name>
    <message>
        <source>暂停 15 分钟</source>
        <translation>Pause for 15 Minutes</translation>
    </message>
    <message>
        <source>打开 Tarnwall</source>
        <translation>Open Tarnwall</translation>
    </message>
    <message>
        <source>退出 Tarnwall</source>
        <translation>Quit Tarnwall</translation>
    </message>
    <message>
        <source>浏览器</source>
        <translation>Browser</translation>
    </message>
    <message>
        <source>无法拦截：%1</source>
        <translation>Cannot block in: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>OpenDoors</name>
    <message>
        <source>无痕窗口未拦截：%1</source>
        <translation>Private windows not blocked: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>访客窗口未拦截：%1</source>
        <translation>Guest windows not blocked: %1</translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source>输入密码</source>
        <translation>Enter password</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>密码错误</source>
        <translation>Wrong Password</translation>
    </message>
    <message>
        <source>请重新输入设置密码。</source>
        <translation>Enter the settings password again.</translation>
    </message>
    <message>
        <source>好</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>RootView</name>
    <message>
        <source>Tarnwall 设置</source>
        <translation>Tarnwall Settings</translation>
    </message>
    <message>
        <source>添加网站</source>
        <translation>Add Website</translation>
    </message>
    <message>
        <source>导入…</source>
        <translation>Import…</translation>
    </message>
    <message>
        <source>从文本文件或 hosts 文件添加网站</source>
        <translation>Add websites from a text file or a hosts file</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>把网站列表存为文本文件</source>
        <translation>Save the website list as a text file</translation>
    </message>
    <message>
        <source>取消锁定</source>
        <translation>Cancel Lock</translation>
    </message>
    <message>
        <source>请输入设置密码以取消当前锁定。</source>
        <translation>Enter the settings password to cancel the lock.</translation>
    </message>
    <message>
        <source>计划锁定中，请到计划页关闭或调整计划</source>
        <translation>A schedule is locking: turn it off or change it on the Schedules tab</translation>
    </message>
    <message>
        <source>开始或取消锁定</source>
        <translation>Start or cancel a lock</translation>
    </message>
    <message>
        <source>增加 1 小时锁定时间</source>
        <translation>Lock 1 hour longer</translation>
    </message>
    <message>
        <source>增加 1 小时</source>
        <translation>Add 1 hour</translation>
    </message>
    <message>
        <source>添加应用</source>
        <translation>Add App</translation>
    </message>
    <message>
        <source>锁定中不能减少屏蔽应用</source>
        <translation>Blocked apps cannot be removed during a lock</translation>
    </message>
    <message>
        <source>删除所选应用</source>
        <translation>Remove the selected apps</translation>
    </message>
    <message>
        <source>锁定中不能减少屏蔽网站</source>
        <translation>Blocked websites cannot be removed during a lock</translation>
    </message>
    <message>
        <source>删除所选网站</source>
        <translation>Remove the selected websites</translation>
    </message>
</context>
<context>
    <name>ScheduleListView</name>
    <message>
        <source>每日锁定计划</source>
        <translation>Daily Lock Schedules</translation>
    </message>
    <message>
        <source>到点自动开启屏蔽，到结束时间自动关闭。</source>
        <translation>Blocking turns on at the start time and off at the end time.</translation>
    </message>
    <message>
        <source>新增每日锁定计划</source>
        <translation>New daily lock schedule</translation>
    </message>
    <message>
        <source>还没有计划</source>
        <translation>No Schedules Yet</translation>
    </message>
    <message>
        <source>点右上角加号，设置每天自动锁定的时间段。</source>
        <translation>Click + at the top right to lock the same hours every day.</translation>
    </message>
</context>
<context>
    <name>ScheduleRow</name>
    <message>
        <source>进行中</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>启用计划</source>
        <translation>Schedule on</translation>
    </message>
    <message>
        <source>删除计划</source>
        <translation>Delete schedule</translation>
    </message>
    <message>
        <source>每天</source>
        <translation>Every day</translation>
    </message>
    <message>
        <source>跨天</source>
        <translation>Overnight</translation>
    </message>
</context>
<context>
    <name>SiteListText</name>
    <message>
        <source>这一行太长</source>
        <translation>This line is too long</translation>
    </message>
    <message>
        <source>这是 IP 地址，不是网站</source>
        <translation>This is an IP address, not a website</translation>
    </message>
    <message>
        <source>一行只能写一个网站</source>
        <translation>Only one website per line</translation>
    </message>
    <message>
        <source>本机名称不能屏蔽</source>
        <translation>Local names cannot be blocked</translation>
    </message>
    <message>
        <source>不是有效的网站</source>
        <translation>Not a valid website</translation>
    </message>
    <message>
        <source>Tarnwall 屏蔽网站列表：每行一个网站，可用“导入…”或 tarnwallctl sites import 读入</source>
        <translation>Tarnwall block list: one website per line; read it with &quot;Import…&quot; or tarnwallctl sites import</translation>
    </message>
</context>
<context>
    <name>SiteListTransfer</name>
    <message>
        <source>文本文件 (*.txt *.list *.hosts hosts);;所有文件 (*)</source>
        <translation>Text files (*.txt *.list *.hosts hosts);;All files (*)</translation>
    </message>
    <message>
        <source>导入网站列表</source>
        <translation>Import Website List</translation>
    </message>
    <message>
        <source>导出网站列表</source>
        <translation>Export Website List</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export Failed</translation>
    </message>
    <message>
        <source>导入失败</source>
        <translation>Import Failed</translation>
    </message>
    <message>
        <source>导入完成</source>
        <translation>Import Finished</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>添加了 %1 个网站，%2 个已在列表中，%3 行未能识别。</source>
        <translation>Websites added: %1. Already in the list: %2. Lines not recognised: %3.</translation>
    </message>
    <message>
        <source>第 %1 行「%2」：%3</source>
        <translation>Line %1 &quot;%2&quot;: %3</translation>
    </message>
    <message numerus="yes">
        <source>……另有 %n 行</source>
        <translation>
            <numerusform>…and %n more line</numerusform>
            <numerusform>…and %n more lines</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SitesCommand</name>
    <message>
        <source>%1: 不是有效的网站</source>
        <translation>%1: not a valid website</translation>
    </message>
    <message>
        <source>添加 %1 个，已存在 %2 个，拒绝 %3 个</source>
        <translation>added %1, already present %2, refused %3</translation>
    </message>
    <message>
        <source>锁定中不能减少屏蔽网站</source>
        <translation>blocked websites cannot be removed during a lock</translation>
    </message>
    <message numerus="yes">
        <source>已删除 %n 个网站</source>
        <translation>
            <numerusform>removed %n website</numerusform>
            <numerusform>removed %n websites</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StatsCommand</name>
    <message>
        <source>日期		网站	应用</source>
        <translation>date		websites	apps</translation>
    </message>
    <message>
        <source>近 7 天最常尝试</source>
        <translation>most tried in 7 days</translation>
    </message>
    <message>
        <source>还没有拦截记录</source>
        <translation>nothing blocked yet</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>app</translation>
    </message>
    <message>
        <source>网站</source>
        <translation>website</translation>
    </message>
</context>
<context>
    <name>StatusStrip</name>
    <message>
        <source>屏蔽</source>
        <translation>Blocking</translation>
    </message>
    <message>
        <source>暂停 15 分钟</source>
        <translation>Pause for 15 Minutes</translation>
    </message>
    <message>
        <source>计划锁定中，请到计划页关闭或调整计划</source>
        <translation>A schedule is locking: turn it off or change it on the Schedules tab</translation>
    </message>
</context>
<context>
    <name>StrictClient</name>
    <message>
        <source>严格模式服务未运行（%1）</source>
        <translation>The strict mode service is not running (%1)</translation>
    </message>
    <message>
        <source>严格模式服务没有回答</source>
        <translation>The strict mode service did not answer</translation>
    </message>
    <message>
        <source>严格模式服务的回答无效</source>
        <translation>The strict mode service gave an invalid answer</translation>
    </message>
</context>
<context>
    <name>StrictCommand</name>
    <message>
        <source>%1（仅此主机）</source>
        <translation>%1 (this host only)</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>严格模式服务：已安装，未运行</source>
        <translation>strict mode service: installed, not running</translation>
    </message>
    <message>
        <source>严格模式服务：未安装</source>
        <translation>strict mode service: not installed</translation>
    </message>
    <message>
        <source>严格模式服务：运行中</source>
        <translation>strict mode service: running</translation>
    </message>
    <message>
        <source>用户 %1：已允许使用严格模式</source>
        <translation>user %1: allowed to use strict mode</translation>
    </message>
    <message>
        <source>用户 %1：未允许使用严格模式</source>
        <translation>user %1: not allowed to use strict mode</translation>
    </message>
    <message>
        <source>已允许的用户：%1</source>
        <translation>allowed users: %1</translation>
    </message>
    <message>
        <source>没有保持中的锁定</source>
        <translation>no lock is held</translation>
    </message>
    <message>
        <source>已请求解除</source>
        <translation>release requested</translation>
    </message>
    <message>
        <source>网站：%1</source>
        <translation>websites: %1</translation>
    </message>
    <message>
        <source>未改动：%1</source>
        <translation>left unchanged: %1</translation>
    </message>
    <message>
        <source>只有管理员可以允许或关闭严格模式（例如 pkexec tarnwallctl strict %1 %2）</source>
        <translation>only an administrator can allow or deny strict mode (for example pkexec tarnwallctl strict %1 %2)</translation>
    </message>
    <message>
        <source>没有名为 %1 的用户</source>
        <translation>there is no user named %1</translation>
    </message>
    <message>
        <source>已允许 %1 使用严格模式</source>
        <translation>allowed %1 to use strict mode</translation>
    </message>
    <message>
        <source>已关闭 %1 的严格模式</source>
        <translation>turned off strict mode for %1</translation>
    </message>
</context>
<context>
    <name>StrictModeSection</name>
    <message>
        <source>严格模式</source>
        <translation>Strict Mode</translation>
    </message>
    <message>
        <source>为此用户开启严格模式…</source>
        <translation>Turn On Strict Mode for This User…</translation>
    </message>
    <message>
        <source>不可用：严格模式服务未安装或未运行</source>
        <translation>Unavailable: the strict mode service is not installed or not running</translation>
    </message>
    <message>
        <source>已为此用户开启，下次锁定开始时生效</source>
        <translation>On for this user, from the next lock</translation>
    </message>
    <message>
        <source>可用，尚未为此用户开启</source>
        <translation>Available, not yet on for this user</translation>
    </message>
    <message>
        <source>未改动：%1</source>
        <translation>Left unchanged: %1</translation>
    </message>
    <message>
        <source>已开启，几秒后生效</source>
        <translation>Turned on, takes effect in a few seconds</translation>
    </message>
    <message>
        <source>没有开启（管理员提示被取消或失败）：%1</source>
        <translation>Not turned on (the administrator prompt was cancelled or failed): %1</translation>
    </message>
    <message>
        <source>无法运行 pkexec</source>
        <translation>Cannot run pkexec</translation>
    </message>
    <message>
        <source>为此用户关闭严格模式…</source>
        <translation>Turn Off Strict Mode for This User…</translation>
    </message>
    <message>
        <source>严格模式由一个系统服务在每次锁定（包括计划锁定）期间通过浏览器自身的策略保持锁定：Chromium、Google Chrome、Brave、Microsoft Edge 和 Firefox 中被屏蔽的网站无法打开，无痕窗口（Firefox 的隐私窗口）、访客窗口和新建用户资料在锁定期间都会被关闭。锁定开始前已打开的浏览器会在提示 10 秒后关闭，重新打开后即受限制。它作用于这台电脑上的所有账户。锁定一旦开始就不能提前结束：请求取消后，要等锁定开始时设定的取消等待结束。为此用户开启需要管理员密码。</source>
        <translation>In strict mode a system service holds every lock (scheduled ones too) through the browsers&apos; own policies: blocked websites cannot open in Chromium, Google Chrome, Brave, Microsoft Edge and Firefox, and private windows, guest windows and new profiles are closed during the lock. Browsers already open when a lock starts are closed 10 seconds after a notice and are restricted once opened again. It applies to every account on this computer. Once a lock starts it cannot end early: after a cancel request, the unlock delay set when the lock began must pass. Turning it on for this user needs an administrator password.</translation>
    </message>
    <message>
        <source>锁定期间不能关闭严格模式</source>
        <translation>Strict mode cannot be turned off during a lock</translation>
    </message>
    <message>
        <source>已关闭</source>
        <translation>Turned off</translation>
    </message>
    <message>
        <source>没有关闭（管理员提示被取消或失败）：%1</source>
        <translation>Not turned off (the administrator prompt was cancelled or failed): %1</translation>
    </message>
</context>
<context>
    <name>StrictStatusText</name>
    <message>
        <source>严格模式：保持到 %1</source>
        <translation>Strict mode: held until %1</translation>
    </message>
</context>
<context>
    <name>TarnwallApp</name>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>UnlockWaitView</name>
    <message>
        <source>取消锁定等待中</source>
        <translation>Waiting to Unlock</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>UnreachableBrowserWatch</name>
    <message>
        <source>浏览器</source>
        <translation>a browser</translation>
    </message>
    <message>
        <source>有浏览器无法拦截</source>
        <translation>A Browser Cannot Be Blocked</translation>
    </message>
    <message>
        <source>Tarnwall 无法连接到正在运行的 %1，其中打开的网站不会被屏蔽。</source>
        <translation>Tarnwall cannot connect to the running %1, so websites opened in it are not blocked. </translation>
    </message>
    <message>
        <source>它将在 10 秒后关闭，下次打开时会恢复标签页。</source>
        <translation>It will close in 10 seconds and reopen with its tabs.</translation>
    </message>
    <message>
        <source>请按使用说明连接该浏览器。</source>
        <translation>Connect it as the instructions describe.</translation>
    </message>
    <message>
        <source>%1 在严格模式的限制写入前已启动，需重新打开才会受到限制。</source>
        <translation>%1 was started before strict mode&apos;s restrictions were written and must be opened again to be restricted. </translation>
    </message>
    <message>
        <source>请关闭后重新打开。</source>
        <translation>Please close it and open it again.</translation>
    </message>
</context>
</TS>
