<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>AppModel</name>
    <message>
        <source>Tarsel Nearkit</source>
        <translation>Tarsel Nearkit</translation>
    </message>
    <message>
        <source>Added to %1. %2</source>
        <translation>%1에 추가했습니다. %2</translation>
    </message>
    <message>
        <source>Copied. Paste it in a terminal and press Enter.</source>
        <translation>복사했습니다. 터미널에 붙여 넣고 Enter 키를 누르세요.</translation>
    </message>
</context>
<context>
    <name>ClientRow</name>
    <message>
        <source>Not found on this computer</source>
        <translation>이 컴퓨터에 없음</translation>
    </message>
    <message>
        <source>Not added</source>
        <translation>추가 안 됨</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>추가됨</translation>
    </message>
    <message>
        <source>Added, but points to another copy of the app</source>
        <translation>추가됨, 하지만 다른 사본을 가리킴</translation>
    </message>
    <message>
        <source>Copy Command</source>
        <translation>명령어 복사</translation>
    </message>
    <message>
        <source>%1 calls, last %2</source>
        <translation>호출 %1회, 마지막 %2</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>추가</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>업데이트</translation>
    </message>
</context>
<context>
    <name>ClientSetup</name>
    <message>
        <source>Start a new Claude Code session to load it.</source>
        <translation>불러오려면 Claude Code 세션을 새로 시작하세요.</translation>
    </message>
    <message>
        <source>Quit and reopen Claude to load it.</source>
        <translation>불러오려면 Claude를 종료했다가 다시 여세요.</translation>
    </message>
    <message>
        <source>Reopen Cursor to load it.</source>
        <translation>불러오려면 Cursor를 다시 여세요.</translation>
    </message>
    <message>
        <source>Reload the VS Code window to load it.</source>
        <translation>불러오려면 VS Code 창을 다시 로드하세요.</translation>
    </message>
    <message>
        <source>Start a new Codex session to load it.</source>
        <translation>불러오려면 Codex 세션을 새로 시작하세요.</translation>
    </message>
    <message>
        <source>Restart Gemini CLI to load it.</source>
        <translation>불러오려면 Gemini CLI를 다시 시작하세요.</translation>
    </message>
    <message>
        <source>claude mcp add failed: %1</source>
        <translation>claude mcp add 실패: %1</translation>
    </message>
    <message>
        <source>claude mcp remove failed: %1</source>
        <translation>claude mcp remove 실패: %1</translation>
    </message>
    <message>
        <source>Nearkit could not tell where its own executable is, so it wrote nothing. Start it again from where it is installed.</source>
        <translation>Nearkit 실행 파일의 위치를 알 수 없어 아무것도 기록하지 않았습니다. 설치된 위치에서 다시 시작하세요.</translation>
    </message>
    <message>
        <source>Could not read %1. Fix or remove the file, then try again.</source>
        <translation>%1 파일을 읽을 수 없습니다. 파일을 고치거나 지운 다음 다시 시도하세요.</translation>
    </message>
    <message>
        <source>Could not write %1.</source>
        <translation>%1 파일에 쓸 수 없습니다.</translation>
    </message>
    <message>
        <source>This Nearkit runs from %1, a temporary place that goes away, so an AI app could not start it later. Install Nearkit (its Debian package, or make install), then start it from where it is installed.</source>
        <translation>이 Nearkit은 곧 사라지는 임시 위치(%1)에서 실행 중이라 AI 앱이 나중에 시작할 수 없습니다. Nearkit을 설치한 다음(Debian 패키지 또는 make install) 설치된 위치에서 시작하세요.</translation>
    </message>
    <message>
        <source>The claude command was not found. Copy the command and run it in a terminal.</source>
        <translation>claude 명령어를 찾을 수 없습니다. 명령어를 복사해 터미널에서 실행하세요.</translation>
    </message>
    <message>
        <source>claude mcp add did not finish in %1 seconds, so Nearkit stopped it. Copy the command and run it in a terminal.</source>
        <translation>claude mcp add가 %1초 안에 끝나지 않아 Nearkit이 중단했습니다. 명령어를 복사해 터미널에서 실행하세요.</translation>
    </message>
</context>
<context>
    <name>DirectUpdater</name>
    <message>
        <source>Updates are not configured for this build.</source>
        <translation>이 빌드에는 업데이트 확인이 설정되어 있지 않습니다.</translation>
    </message>
    <message>
        <source>Tarsel Nearkit %1 is the newest version.</source>
        <translation>Tarsel Nearkit %1 — 최신 버전입니다.</translation>
    </message>
    <message>
        <source>Tarsel Nearkit %1 is available.</source>
        <translation>Tarsel Nearkit %1 버전이 나왔습니다.</translation>
    </message>
    <message>
        <source>Could not check for updates: %1.</source>
        <translation>업데이트를 확인할 수 없습니다: %1.</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>업데이트 확인</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>다운로드 페이지 열기</translation>
    </message>
</context>
<context>
    <name>RelativeTime</name>
    <message>
        <source>just now</source>
        <translation>방금</translation>
    </message>
</context>
<context>
    <name>SetupView</name>
    <message>
        <source>Let your AI read PDFs, scans and images on this computer</source>
        <translation>AI가 이 컴퓨터의 PDF, 스캔, 이미지를 읽게 하세요</translation>
    </message>
    <message>
        <source>Your AI apps get tools that turn files into plain text with this computer&apos;s own OCR, before the text goes into the chat. Plain text takes fewer tokens than a PDF or a picture.</source>
        <translation>AI 앱에 파일을 일반 텍스트로 바꾸는 도구가 생깁니다. 채팅에 들어가기 전에 이 컴퓨터 자체의 OCR로 바꿉니다. 일반 텍스트는 PDF나 그림보다 토큰을 훨씬 적게 씁니다.</translation>
    </message>
    <message>
        <source>Try it</source>
        <translation>사용해 보기</translation>
    </message>
    <message>
        <source>Ask your AI: “Use local_extract_text to read ~/Downloads/invoice.pdf and tell me the total.”</source>
        <translation>AI에게 이렇게 요청해 보세요: “local_extract_text로 ~/Downloads/invoice.pdf를 읽고 합계를 알려 줘.”</translation>
    </message>
    <message>
        <source>Tools: %1.</source>
        <translation>도구: %1.</translation>
    </message>
    <message>
        <source>These tools read files on this computer and send nothing anywhere. Your AI app still sends the text it receives to its own service, as with anything you paste into it.</source>
        <translation>이 도구들은 이 컴퓨터의 파일을 읽기만 하고 아무 데도 보내지 않습니다. 다만 AI 앱은 받은 텍스트를 자기 서비스로 보냅니다. 채팅에 붙여 넣는 다른 내용과 마찬가지입니다.</translation>
    </message>
</context>
<context>
    <name>StatusMenu</name>
    <message>
        <source>Tarsel Nearkit</source>
        <translation>Tarsel Nearkit</translation>
    </message>
    <message>
        <source>%1: connected</source>
        <translation>%1: 연결됨</translation>
    </message>
    <message>
        <source>%1: points to another copy</source>
        <translation>%1: 다른 사본을 가리킴</translation>
    </message>
    <message>
        <source>Not connected to an AI app yet</source>
        <translation>아직 연결된 AI 앱 없음</translation>
    </message>
    <message>
        <source>%1 tool calls, last %2</source>
        <translation>도구 호출 %1회, 마지막 %2</translation>
    </message>
    <message>
        <source>Connect AI Apps…</source>
        <translation>AI 앱 연결…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>업데이트 확인…</translation>
    </message>
    <message>
        <source>Quit Tray Icon</source>
        <translation>트레이 아이콘 종료</translation>
    </message>
</context>
</TS>
