import json
import os

import numpy as np
import soundfile as sf
from kokoro import KPipeline

plan = json.loads({{PLAN}})
out = {{OUT}}

pipelines = {}
for line in plan:
    voice = line["voice"] or "af_heart"
    code = voice[0] if voice[:1] in ("a", "b") else "a"
    if code not in pipelines:
        pipelines[code] = KPipeline(lang_code=code, repo_id={{MODEL}})
    parts = [np.asarray(result.audio) for result in pipelines[code](line["text"], voice=voice)]
    audio = np.concatenate(parts) if parts else np.zeros(2400, dtype="float32")
    sf.write(os.path.join(out, "seg_%03d.wav" % line["index"]), audio, 24000)
    print("voiced", line["index"] + 1, "of", len(plan), flush=True)
