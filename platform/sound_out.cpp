// Sound output: filled in by the sound-output step.
